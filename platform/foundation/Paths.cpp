#include "platform/foundation/Paths.h"

#include "platform/foundation/PlatformSettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <mutex>
#include <sys/stat.h>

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

QString Paths::cacheFolder() {
    // A sandbox given by name keeps everything of the application under it.
    const QString fromEnvironment = qEnvironmentVariable("PAPYRANT_SANDBOX");
    if (!fromEnvironment.isEmpty()) {
        return QDir::cleanPath(fromEnvironment) + QStringLiteral("/Caches");
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Papyrant");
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

namespace {
// Every character outside [A-Za-z0-9._-] (a whole character, also one written as a surrogate
// pair) as "_". Called for every log entry, so a plain loop rather than a pattern compiled anew.
QString folderSafe(const QString& name) {
    QString safe;
    safe.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                          (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        safe.append(kept ? QChar(c) : QChar(u'_'));
    }
    return safe;
}

// This application's own phone folder: its data folder, log, marker, preferences and output.
const QStringList kOwnFolder = {QStringLiteral("var"), QStringLiteral("mobile"),
                                QStringLiteral("Library"), QStringLiteral("Papyrant")};

bool isInside(const QString& canonicalRoot, const QString& canonicalPath) {
    return canonicalPath == canonicalRoot ||
           canonicalPath.startsWith(canonicalRoot.endsWith(u'/') ? canonicalRoot
                                                                 : canonicalRoot + u'/');
}

// Canonical forms of folders, each kept with the identity (device and inode) of the directory the
// folder named when it was worked out. A lookup checks that the folder still names that same
// directory, so a folder swapped for a link to somewhere else is worked out afresh; finding a
// picture's folder costs one stat instead of following every link on the way again.
struct CanonicalFolder {
    dev_t device = 0;
    ino_t inode = 0;
    QString canonical;
};

constexpr qsizetype kCanonicalFoldersKept = 256;

bool statPath(const QString& path, struct stat* info) {
    return ::stat(QFile::encodeName(path).constData(), info) == 0;
}

// The canonical path of a folder, given what stat says of it now.
QString canonicalFolder(const QString& folder, const struct stat& now) {
    thread_local QHash<QString, CanonicalFolder> known;
    const auto found = known.constFind(folder);
    if (found != known.constEnd() && found->device == now.st_dev && found->inode == now.st_ino) {
        return found->canonical;
    }
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    struct stat after {};
    // Kept only when the folder named the same directory before and after.
    if (!canonical.isEmpty() && statPath(folder, &after) && after.st_dev == now.st_dev &&
        after.st_ino == now.st_ino) {
        if (known.size() >= kCanonicalFoldersKept) {
            known.clear();
        }
        known.insert(folder, CanonicalFolder{now.st_dev, now.st_ino, canonical});
    }
    return canonical;
}

// The canonical path of an existing file or folder; empty when it is not there (or is a link
// to nothing). A link other than to a folder is followed afresh every time.
QString canonicalPath(const QString& path) {
    struct stat info {};
    if (!statPath(path, &info)) {
        return QFileInfo(path).canonicalFilePath();
    }
    if (S_ISDIR(info.st_mode)) {
        return canonicalFolder(path, info);
    }
    struct stat link {};
    const qsizetype slash = path.lastIndexOf(u'/');
    struct stat parentInfo {};
    if (slash <= 0 || ::lstat(QFile::encodeName(path).constData(), &link) != 0 ||
        S_ISLNK(link.st_mode) || !statPath(path.left(slash), &parentInfo) ||
        !S_ISDIR(parentInfo.st_mode)) {
        return QFileInfo(path).canonicalFilePath();
    }
    const QString parent = canonicalFolder(path.left(slash), parentInfo);
    if (parent.isEmpty()) {
        return QFileInfo(path).canonicalFilePath();
    }
    return (parent.endsWith(u'/') ? parent : parent + u'/') + path.mid(slash + 1);
}

// True when path, once every link on the way is followed, stays under root. A path that does not
// exist (yet) is judged by the nearest folder above it that does.
bool staysInside(const QString& root, const QString& path) {
    const QString canonicalRoot = canonicalPath(root);
    if (canonicalRoot.isEmpty()) {
        return true; // nothing there to leave through
    }
    QString probe = path;
    while (!QFileInfo::exists(probe)) {
        const QString parent = QFileInfo(probe).path();
        if (parent == probe || probe.size() <= root.size()) {
            return true;
        }
        probe = parent;
    }
    return isInside(canonicalRoot, canonicalPath(probe));
}

} // namespace

QString Paths::applicationFolder() {
    const QString root = deviceRoot();
    const QString ownRoot = sandbox() + QStringLiteral("/device");
    if (root == ownRoot) {
        return ownRoot + u'/' + kOwnFolder.join(u'/');
    }
    // A phone's file system is input only: our folder for it lives in the sandbox, one per root.
    // Every log entry asks for it; a root once found keeps its folder for the rest of the
    // process, so a link along its path changed later does not split the log between folders.
    const QString key = ownRoot + u'\n' + root;
    static std::mutex foundLock;
    static QHash<QString, QString> found;
    QString library;
    {
        std::lock_guard guard(foundLock);
        library = found.value(key);
    }
    if (library.isEmpty()) {
        const QString canonical = QFileInfo(root).canonicalFilePath();
        const QString identity = canonical.isEmpty() ? QDir::cleanPath(root) : canonical;
        const QString name = folderSafe(QFileInfo(identity).fileName());
        const QByteArray digest =
            QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
        library =
            sandbox() + QStringLiteral("/devices/") + name + u'-' + QString::fromLatin1(digest);
        if (!canonical.isEmpty()) {
            std::lock_guard guard(foundLock);
            found.insert(key, library);
        }
    }
    // The folder holding it stands for the phone's /var/mobile/Library, which always exists.
    QDir().mkpath(library);
    return library + QStringLiteral("/Papyrant");
}

QString Paths::resolvePhonePath(const QString& phonePath) {
    QString path = phonePath;
    if (path == u'~' || path.startsWith(QStringLiteral("~/"))) {
        path = QStringLiteral("/var/mobile") + path.mid(1);
    }
    if (!path.startsWith(u'/')) {
        return {};
    }
    // On the phone /var is a link to /private/var; a copied file system holds either form.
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
    if (kept.mid(0, kOwnFolder.size()) == kOwnFolder) {
        const QStringList rest = kept.mid(kOwnFolder.size());
        return applicationFolder() + (rest.isEmpty() ? QString() : u'/' + rest.join(u'/')) +
               trailing;
    }
    const QString root = deviceRoot();
    if (!kept.isEmpty() && kept.first() == QStringLiteral("var")) {
        const QString shortForm = root + QStringLiteral("/var");
        const QString longForm = root + QStringLiteral("/private/var");
        const bool shortUsable = QFileInfo(shortForm).isDir() && staysInside(root, shortForm);
        if (!shortUsable && QFileInfo(longForm).isDir()) {
            kept.prepend(QStringLiteral("private"));
        }
    }
    const QString resolved = root + u'/' + kept.join(u'/') + trailing;
    // A link inside the root that points out of it is not followed.
    return staysInside(root, resolved) ? resolved : QString();
}
