#pragma once

#include <QString>
#include <optional>

// The outgoing mail server as the desktop settings describe it. Keys: "smtp/host", "smtp/port",
// "smtp/tls" (none, starttls or tls; starttls when absent), "smtp/user" and "smtp/sender" (the
// From address). The password is never a setting (see SmtpPassword).
struct SmtpServerSettings {
    enum class Tls { None, StartTls, Tls };

    QString host;
    int port = 0;
    Tls tls = Tls::StartTls;
    QString user;
    QString sender;

    // Nothing when no usable server is configured: the host or the sender address is missing,
    // or a value is malformed (the reason goes to the console).
    static std::optional<SmtpServerSettings> fromPlatformSettings();
    // A host name or an IPv4/IPv6 literal, nothing that could change the URL libcurl is given.
    static bool isValidHost(const QString& host);
    static int defaultPort(Tls tls);
    bool isLoopback() const;
};
