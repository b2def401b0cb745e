/*
 * Builds the outgoing server settings from the platform settings. Host and sender are required and
 * trimmed, the tls mode defaults to starttls, and a missing or blank port takes that mode's
 * default. Each malformed value is logged to the console and makes the whole result empty.
 * isValidHost and isLoopback are also used by the sender: the first guards the URL, and the second
 * allows a password over an unencrypted connection only to this machine.
 */
#include "platform/mail/SmtpServerSettings.h"

#include "platform/foundation/ConsoleLog.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/mail/MailMessage.h"

#include <QRegularExpression>
#include <arpa/inet.h>

std::optional<SmtpServerSettings> SmtpServerSettings::fromPlatformSettings() {
    SmtpServerSettings settings;
    settings.host = PlatformSettings::value(QStringLiteral("smtp/host")).toString().trimmed();
    settings.sender = PlatformSettings::value(QStringLiteral("smtp/sender")).toString().trimmed();
    settings.user = PlatformSettings::value(QStringLiteral("smtp/user")).toString();
    if (settings.host.isEmpty() || settings.sender.isEmpty()) {
        return std::nullopt;
    }
    if (!isValidHost(settings.host)) {
        ConsoleLog::write(QStringLiteral("Mail: smtp/host is not a host name or address"));
        return std::nullopt;
    }
    if (!MailMessage::isValidAddress(settings.sender)) {
        ConsoleLog::write(QStringLiteral("Mail: smtp/sender is not a plain e-mail address"));
        return std::nullopt;
    }
    const QString tls =
        PlatformSettings::value(QStringLiteral("smtp/tls"), QStringLiteral("starttls"))
            .toString()
            .trimmed()
            .toLower();
    if (tls == u"none") {
        settings.tls = Tls::None;
    } else if (tls == u"starttls") {
        settings.tls = Tls::StartTls;
    } else if (tls == u"tls") {
        settings.tls = Tls::Tls;
    } else {
        ConsoleLog::write(QStringLiteral("Mail: smtp/tls must be none, starttls or tls"));
        return std::nullopt;
    }
    // A blank value counts as absent: with smtp/tls set to tls and no port, the port is 465.
    const QVariant port = PlatformSettings::value(QStringLiteral("smtp/port"));
    if (!port.isValid() || port.toString().trimmed().isEmpty()) {
        settings.port = defaultPort(settings.tls);
    } else {
        bool ok = false;
        settings.port = port.toString().trimmed().toInt(&ok);
        if (!ok || settings.port < 1 || settings.port > 65535) {
            ConsoleLog::write(QStringLiteral("Mail: smtp/port is not a port number"));
            return std::nullopt;
        }
    }
    return settings;
}

bool SmtpServerSettings::isValidHost(const QString& host) {
    static const QRegularExpression name(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*\\.?$"));
    if (host.size() > 253) {
        return false;
    }
    if (name.match(host).hasMatch()) {
        return true;
    }
    in6_addr address{};
    return inet_pton(AF_INET6, host.toLatin1().constData(), &address) == 1;
}

int SmtpServerSettings::defaultPort(Tls tls) {
    switch (tls) {
    case Tls::None:
        return 25;
    case Tls::StartTls:
        return 587;
    case Tls::Tls:
        return 465;
    }
    // This is reached only for a value outside the enum, and falls back to the StartTls port.
    return 587;
}

bool SmtpServerSettings::isLoopback() const {
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QByteArray literal = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, literal.constData(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    // For IPv6, only ::1 counts as loopback.
    return inet_pton(AF_INET6, literal.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}
