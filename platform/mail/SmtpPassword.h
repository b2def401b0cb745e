#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The mail account's password: from the environment variable PAPYRANT_SMTP_PASSWORD, else from
// the desktop keyring, where it is stored with
//   secret-tool store --label="Papyrant SMTP" protocol smtp server HOST user USER
// It is never read from a file of ours and never logged. The keyring may ask the user to unlock
// it, so the lookup blocks and belongs off the interface thread.
//
// The variable is read once and taken out of the environment, so no program the application
// starts (browser, open-in applications, mail programs) inherits it.
class SmtpPassword {
public:
    // Moves the variable's value into this process's memory, wiping it where it stood. Call at
    // the start of the program, before other threads run; lookup() also takes a value set later.
    static void takeFromEnvironment();
    static std::optional<QByteArray> lookup(const QString& host, const QString& user);
    // Drops a password taken from the environment.
    static void forget();
};
