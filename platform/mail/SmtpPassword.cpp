#include "platform/mail/SmtpPassword.h"

#include <QProcess>

namespace {
// Long enough for the user to answer the keyring's unlock prompt.
constexpr int kKeyringTimeoutMs = 120000;
} // namespace

std::optional<QByteArray> SmtpPassword::lookup(const QString& host, const QString& user) {
    const QByteArray fromEnvironment = qgetenv("PAPYRANT_SMTP_PASSWORD");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    // An argument list, not a shell line: host and user cannot change the command.
    QProcess keyring;
    keyring.setStandardInputFile(QProcess::nullDevice());
    keyring.setProcessChannelMode(QProcess::SeparateChannels);
    keyring.start(QStringLiteral("secret-tool"),
                  {QStringLiteral("lookup"), QStringLiteral("protocol"), QStringLiteral("smtp"),
                   QStringLiteral("server"), host, QStringLiteral("user"), user});
    if (!keyring.waitForStarted() || !keyring.waitForFinished(kKeyringTimeoutMs)) {
        keyring.kill();
        keyring.waitForFinished();
        return std::nullopt;
    }
    if (keyring.exitStatus() != QProcess::NormalExit || keyring.exitCode() != 0) {
        return std::nullopt;
    }
    QByteArray secret = keyring.readAllStandardOutput();
    if (secret.endsWith('\n')) {
        secret.chop(1);
    }
    if (secret.isEmpty()) {
        return std::nullopt;
    }
    return secret;
}
