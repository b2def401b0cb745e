/*
 * Builds the cloud client's settings from the platform settings, trimming each value and falling
 * back to a built-in default. It also gives the client two helpers for those addresses: a check
 * that a base address may be contacted, and a join of a base address and an endpoint path.
 */
#include "platform/cloud/DropboxSettings.h"

#include "platform/foundation/PlatformSettings.h"

namespace {
QString text(const char* key, const char* fallback) {
    return PlatformSettings::value(QString::fromLatin1(key), QString::fromLatin1(fallback))
        .toString()
        .trimmed();
}
} // namespace

DropboxSettings DropboxSettings::current() {
    DropboxSettings settings;
    settings.appKey = text("dropbox/appKey", "q7tw2kd9ha4pn0x");
    settings.appSecret = text("dropbox/appSecret", "r8cu5fz2mb6sw3e");
    settings.apiBase = QUrl(text("dropbox/apiBase", "https://api.dropboxapi.com"));
    settings.contentBase = QUrl(text("dropbox/contentBase", "https://content.dropboxapi.com"));
    settings.authorizeBase = QUrl(text("dropbox/authorizeBase", "https://www.dropbox.com"));
    settings.caFile = text("dropbox/caFile", "");
    bool ok = false;
    const uint port = text("dropbox/redirectPort", "52475").toUInt(&ok);
    // A port that does not parse, or is above 65535 (say "70000"), falls back to the default
    // instead of being cut down to 16 bits.
    settings.redirectPort = ok && port <= 65535 ? static_cast<quint16>(port) : 52475;
    const double timeout = text("dropbox/linkTimeout", "300").toDouble(&ok);
    // A timeout that is zero, negative or not a number falls back to 300 seconds.
    settings.linkTimeoutSeconds = ok && timeout > 0 ? timeout : 300;
    return settings;
}

bool DropboxSettings::isAllowedBase(const QUrl& base) {
    return base.isValid() && base.scheme() == QStringLiteral("https") && !base.host().isEmpty() &&
           base.userInfo().isEmpty() && !base.hasQuery() && !base.hasFragment();
}

QUrl DropboxSettings::endpoint(const QUrl& base, const QString& path) {
    QUrl url = base;
    QString prefix = base.path();
    // Trailing slashes are dropped so the join never doubles them: base path "/proxy//" with
    // "/2/files/upload" gives "/proxy/2/files/upload", and an empty base path gives the endpoint
    // path alone.
    while (prefix.endsWith(u'/')) {
        prefix.chop(1);
    }
    url.setPath(prefix + path);
    return url;
}
