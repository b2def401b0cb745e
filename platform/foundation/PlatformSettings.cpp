#include "platform/foundation/PlatformSettings.h"

#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <mutex>

namespace {
std::mutex& settingsLock() {
    static std::mutex lock;
    return lock;
}
QMap<QString, QVariant>& overrides() {
    static QMap<QString, QVariant> values;
    return values;
}
} // namespace

void PlatformSettings::setOverride(const QString& key, const QVariant& value) {
    std::lock_guard guard(settingsLock());
    overrides().insert(key, value);
}

QVariant PlatformSettings::value(const QString& key, const QVariant& fallback) {
    std::lock_guard guard(settingsLock());
    const auto it = overrides().constFind(key);
    if (it != overrides().constEnd()) {
        return *it;
    }
    QSettings settings(filePath(), QSettings::IniFormat);
    return settings.value(key, fallback);
}

bool PlatformSettings::setValue(const QString& key, const QVariant& value) {
    std::lock_guard guard(settingsLock());
    QSettings settings(filePath(), QSettings::IniFormat);
    if (!value.isValid() || value.toString().isEmpty()) {
        settings.remove(key);
    } else {
        settings.setValue(key, value);
    }
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString PlatformSettings::filePath() {
    const QString fromEnvironment = qEnvironmentVariable("PAPYRANT_SETTINGS");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Papyrant/papyrant.ini");
}
