#include "platform/mail/SmtpPassword.h"

#include <QProcess>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
// Long enough for the user to answer the keyring's unlock prompt.
constexpr int kKeyringTimeoutMs = 120000;
constexpr char kVariable[] = "PAPYRANT_SMTP_PASSWORD";

std::mutex& takenLock() {
    static std::mutex mutex;
    return mutex;
}

QByteArray& taken() {
    static QByteArray password;
    return password;
}
} // namespace

void SmtpPassword::takeFromEnvironment() {
    const std::lock_guard guard(takenLock());
    char* value = std::getenv(kVariable);
    if (value == nullptr) {
        return;
    }
    const QByteArray password(value);
    // The text may stand in the block the process started with, which /proc/PID/environ (and
    // so `ps e`) shows for as long as the process runs, whatever the environment holds later.
    std::memset(value, 0, std::strlen(value));
    qunsetenv(kVariable);
    if (!password.isEmpty()) {
        taken() = password;
    }
}

void SmtpPassword::forget() {
    const std::lock_guard guard(takenLock());
    taken().clear();
}

std::optional<QByteArray> SmtpPassword::lookup(const QString& host, const QString& user) {
    takeFromEnvironment();
    {
        const std::lock_guard guard(takenLock());
        if (!taken().isEmpty()) {
            return taken();
        }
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
