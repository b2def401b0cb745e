#pragma once

#include <QString>
#include <QUrl>

// Where the cloud client talks to and as which application, from the desktop settings:
// dropbox/appKey, dropbox/appSecret (defaults: the application's registered values),
// dropbox/apiBase, dropbox/contentBase, dropbox/authorizeBase (the service's hosts by default;
// tests point them at a local server), dropbox/caFile (extra trusted certificates, PEM; empty:
// the system's) and dropbox/redirectPort (the loopback port the link answer returns to; 0 picks
// a free one, which only a service that accepts any loopback port allows), dropbox/linkTimeout
// (seconds a link waits for the browser's answer; 300 by default).
struct DropboxSettings {
    QString appKey;
    QString appSecret;
    QUrl apiBase;
    QUrl contentBase;
    QUrl authorizeBase;
    QString caFile;
    quint16 redirectPort = 0;
    double linkTimeoutSeconds = 300;

    static DropboxSettings current();
    // Only https addresses with a host are ever contacted.
    static bool isAllowedBase(const QUrl& base);
    // base + path ("/2/files/upload"), keeping a path prefix the base may have.
    static QUrl endpoint(const QUrl& base, const QString& path);
};
