/*
 * Answers setting lookups from process-wide overrides first and then from the INI file, keeping
 * the file's parsed values in memory between calls. One mutex guards both the override map and the
 * cached file. value() takes the lock, checks the overrides, then calls fileValues(), which
 * rereads the file only when its path or its stat-based identity has changed. setValue() writes
 * through QSettings and drops the cache so the next lookup rereads.
 */
#include "platform/foundation/PlatformSettings.h"

#include "platform/foundation/FileIdentity.h"

#include <QFile>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace {
std::mutex& settingsLock() {
    static std::mutex lock;
    return lock;
}
QMap<QString, QVariant>& overrides() {
    static QMap<QString, QVariant> values;
    return values;
}

// The file as last read. Every log entry asks for settings (the device model, the screen); a
// QSettings made for each question parsed the file's date and more each time, so the values are
// kept until the file is another or has changed.
struct ReadFile {
    bool valid = false;
    QString path;
    std::optional<FileIdentity> identity;
    QMap<QString, QVariant> values;
};

ReadFile& readFile() {
    static ReadFile file;
    return file;
}

// When stat fails, identity stays empty, so two lookups of a missing file in a row compare equal
// and reuse the cached, empty values. Call it only with the settings lock held, because it returns
// a reference into shared state.
const QMap<QString, QVariant>& fileValues(const QString& path) {
    struct stat info {};
    std::optional<FileIdentity> identity;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        identity.emplace(info);
    }
    ReadFile& file = readFile();
    if (!file.valid || file.path != path || file.identity != identity) {
        QSettings settings(path, QSettings::IniFormat);
        file.values.clear();
        for (const QString& key : settings.allKeys()) {
            file.values.insert(key, settings.value(key));
        }
        file.path = path;
        file.identity = identity;
        file.valid = true;
    }
    return file.values;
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
    return fileValues(filePath()).value(key, fallback);
}

bool PlatformSettings::setValue(const QString& key, const QVariant& value) {
    std::lock_guard guard(settingsLock());
    // Marking the cache invalid before writing makes the next value() reread the file, even if the
    // written file's identity compares equal to the cached one.
    readFile().valid = false;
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
