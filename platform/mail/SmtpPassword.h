#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The mail account's password: from the environment variable PAPYRANT_SMTP_PASSWORD, else from
// the desktop keyring, where it is stored with
//   secret-tool store --label="Papyrant SMTP" protocol smtp server HOST user USER
// It is never read from a file of ours and never logged. The keyring may ask the user to unlock
// it, so the lookup blocks and belongs off the interface thread.
class SmtpPassword {
public:
    static std::optional<QByteArray> lookup(const QString& host, const QString& user);
};
