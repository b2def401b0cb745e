/*
 * Answers the model and the system version from an environment variable first, then a platform
 * setting, then defaults that depend on device mode and tablet mode. In device mode the version
 * comes from the phone's SystemVersion.plist. That file is parsed once and cached under
 * versionFileMutex, keyed by path and file identity, so a moved or changed file is read again.
 * Otherwise a fixed "6.1" is reported. When nothing reports a version, systemVersion() answers the
 * value given to setFallbackSystemVersion, kept under its own mutex.
 */
#include "platform/foundation/Device.h"

#include "platform/foundation/FileIdentity.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/foundation/PropertyList.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace {
QString fromEnvironmentOrSettings(const char* variable, const QString& key) {
    const QString fromEnvironment = qEnvironmentVariable(variable);
    // An empty variable counts as unset, so the setting is consulted.
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    return PlatformSettings::value(key).toString();
}
} // namespace

QString Device::model() {
    const QString configured =
        fromEnvironmentOrSettings("PAPYRANT_DEVICE_MODEL", QStringLiteral("deviceModel"));
    if (!configured.isEmpty()) {
        return configured;
    }
    const QString base = isTablet() ? QStringLiteral("iPad") : QStringLiteral("iPhone");
    return Paths::isDeviceMode() ? base : base + QStringLiteral(" Simulator");
}

namespace {
std::mutex fallbackMutex;
QString fallbackVersion;
} // namespace

QString Device::systemVersion() {
    // The fallback is reached only in device mode, when neither the configuration nor the plist
    // gives a version.
    const QString reported = reportedSystemVersion();
    if (!reported.isEmpty()) {
        return reported;
    }
    const std::lock_guard<std::mutex> lock(fallbackMutex);
    return fallbackVersion;
}

QString Device::reportedSystemVersion() {
    const QString configured =
        fromEnvironmentOrSettings("PAPYRANT_SYSTEM_VERSION", QStringLiteral("systemVersion"));
    if (!configured.isEmpty()) {
        return configured;
    }
    if (!Paths::isDeviceMode()) {
        return QStringLiteral("6.1");
    }
    return systemVersionFile().version;
}

namespace {

Device::SystemVersionFile unusable(const QString& problem) {
    return {Device::SystemVersionFile::State::Unusable, QString(), problem};
}

// The checks run cheapest first: the type and size from the caller's stat, then a bounded read,
// then the parse and the version pattern. E.g. "6.1.3" passes, while "6." or "6.1a" is Unusable.
Device::SystemVersionFile readSystemVersionFile(const QString& path, const struct stat& info) {
    if (!S_ISREG(info.st_mode)) {
        return unusable(QStringLiteral("it is not a regular file"));
    }
    if (info.st_size > Device::kMaxSystemVersionFileBytes) {
        return unusable(QStringLiteral("it is larger than %1 KB")
                            .arg(Device::kMaxSystemVersionFileBytes / 1024));
    }
    const auto data = FileManager::readFile(path, Device::kMaxSystemVersionFileBytes);
    if (!data) {
        return unusable(QStringLiteral("it cannot be read"));
    }
    const auto plist = PropertyList::fromData(*data);
    if (!plist) {
        return unusable(QStringLiteral("it is not a property list that can be read"));
    }
    // A version holding anything but digits and dots (a NUL, say) is no version at all.
    const QString version = plist->toMap().value(QStringLiteral("ProductVersion")).toString();
    static const QRegularExpression kVersion(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    if (!kVersion.match(version).hasMatch()) {
        return unusable(QStringLiteral("it holds no ProductVersion of digits and dots"));
    }
    return {Device::SystemVersionFile::State::Read, version, QString()};
}

std::mutex versionFileMutex;
// One cached result for the last path and identity seen. A different device root or a touched file
// replaces it.
struct {
    QString path;
    std::optional<FileIdentity> identity;
    Device::SystemVersionFile file;
} versionFileCache;

} // namespace

Device::SystemVersionFile Device::systemVersionFile() {
    const QString path =
        Paths::resolvePhonePath(QStringLiteral("/System/Library/CoreServices/SystemVersion.plist"));
    struct stat info {};
    // An empty path gives Missing without touching the file system.
    if (path.isEmpty()) {
        return {};
    }
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        // A path that does not exist (ENOENT, or ENOTDIR when a parent is no directory) is
        // Missing. Any other stat failure is Unusable and is not cached.
        return errno == ENOENT || errno == ENOTDIR ? SystemVersionFile{}
                                                   : unusable(QStringLiteral("it cannot be read"));
    }
    const FileIdentity identity(info);
    const std::lock_guard<std::mutex> lock(versionFileMutex);
    // stat runs outside the lock; the comparison and the read run inside it. A caller that finds
    // the same identity reuses the result instead of reading again.
    if (versionFileCache.path != path || versionFileCache.identity != identity) {
        versionFileCache.path = path;
        versionFileCache.identity = identity;
        versionFileCache.file = readSystemVersionFile(path, info);
    }
    return versionFileCache.file;
}

void Device::setFallbackSystemVersion(const QString& version) {
    const std::lock_guard<std::mutex> lock(fallbackMutex);
    fallbackVersion = version;
}

QString Device::description() {
    return QStringLiteral("<Device: %1, %2>").arg(model(), systemVersion());
}

bool Device::isTablet() {
    // Only exactly "tablet" selects the tablet screen; any other value, or a different case, means
    // a phone.
    return fromEnvironmentOrSettings("PAPYRANT_SCREEN", QStringLiteral("screen")) ==
           QStringLiteral("tablet");
}
