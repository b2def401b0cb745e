#include "platform/foundation/Device.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/foundation/PropertyList.h"

#include <QRegularExpression>
#include <mutex>

namespace {
QString fromEnvironmentOrSettings(const char* variable, const QString& key) {
    const QString fromEnvironment = qEnvironmentVariable(variable);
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
    const auto plist = PropertyList::readFile(Paths::resolvePhonePath(
        QStringLiteral("/System/Library/CoreServices/SystemVersion.plist")));
    if (!plist) {
        return {};
    }
    // A version holding anything but digits and dots (a NUL, say) is no version at all.
    const QString version = plist->toMap().value(QStringLiteral("ProductVersion")).toString();
    static const QRegularExpression kVersion(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    return kVersion.match(version).hasMatch() ? version : QString();
}

void Device::setFallbackSystemVersion(const QString& version) {
    const std::lock_guard<std::mutex> lock(fallbackMutex);
    fallbackVersion = version;
}

QString Device::description() {
    return QStringLiteral("<Device: %1, %2>").arg(model(), systemVersion());
}

bool Device::isTablet() {
    return fromEnvironmentOrSettings("PAPYRANT_SCREEN", QStringLiteral("screen")) ==
           QStringLiteral("tablet");
}
