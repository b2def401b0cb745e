#include "platform/foundation/Paths.h"

#include "platform/foundation/PlatformSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString Paths::sandbox() {
    const QString fromEnvironment = qEnvironmentVariable("PAPYRANT_SANDBOX");
    if (!fromEnvironment.isEmpty()) {
        return QDir::cleanPath(fromEnvironment);
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Papyrant");
}

QString Paths::homeDirectory() {
    const QString home = sandbox() + QStringLiteral("/home");
    QDir().mkpath(home);
    return home;
}

QString Paths::deviceRoot() {
    const QString fromEnvironment = qEnvironmentVariable("PAPYRANT_DEVICE_ROOT");
    if (!fromEnvironment.isEmpty()) {
        return QDir::cleanPath(fromEnvironment);
    }
    const QString fromSettings = PlatformSettings::value(QStringLiteral("deviceRoot")).toString();
    if (!fromSettings.isEmpty()) {
        return QDir::cleanPath(fromSettings);
    }
    return sandbox() + QStringLiteral("/device");
}

bool Paths::isDeviceMode() {
    return !PlatformSettings::value(QStringLiteral("deviceRoot")).toString().isEmpty();
}

QString Paths::bundlePath() {
    const QString fromEnvironment = qEnvironmentVariable("PAPYRANT_BUNDLE");
    if (!fromEnvironment.isEmpty()) {
        return QDir::cleanPath(fromEnvironment);
    }
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

QString Paths::pathForResource(const QString& name, const QString& type) {
    if (name.isEmpty() || name.contains(u'/') || type.contains(u'/')) {
        return {};
    }
    const QString path = bundlePath() + QStringLiteral("/resources/") + name +
                         (type.isEmpty() ? QString() : u'.' + type);
    return QFileInfo::exists(path) ? path : QString();
}

QString Paths::resolvePhonePath(const QString& phonePath) {
    QString path = phonePath;
    if (path == u'~' || path.startsWith(QStringLiteral("~/"))) {
        path = QStringLiteral("/var/mobile") + path.mid(1);
    }
    if (!path.startsWith(u'/')) {
        return {};
    }
    // On the phone /var is a link to /private/var; a copied file system keeps the short form.
    if (path.startsWith(QStringLiteral("/private/var/")) ||
        path == QStringLiteral("/private/var")) {
        path = path.mid(8);
    }
    QStringList kept;
    for (const QString& segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u'.') {
            continue;
        }
        if (segment == QStringLiteral("..")) {
            if (kept.isEmpty()) {
                return {};
            }
            kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    const QString trailing =
        path.endsWith(u'/') && !kept.isEmpty() ? QStringLiteral("/") : QString();
    return deviceRoot() + u'/' + kept.join(u'/') + trailing;
}
