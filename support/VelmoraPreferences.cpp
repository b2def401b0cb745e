/*
 * Keeps the process-wide preferences dictionary and its archive file in step. The singleton loads
 * the archive once when created. writeValue() and writeDefaults() change the dictionary under the
 * recursive lock, then call archive(), which snapshots dictionary and path under the lock and
 * writes the file atomically outside it. reloadPreferences() and setPreferences() replace the
 * in-memory dictionary without writing.
 */
#include "support/VelmoraPreferences.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Paths.h"
#include "support/VelmoraLogger.h"

#include <stdexcept>

namespace {
QString orNull(const QString& text) {
    return text.isNull() ? QStringLiteral("(null)") : text;
}

// Gives nullopt when the file cannot be read.
std::optional<VelmoraPreferences::Dictionary> readArchive(const QString& path) {
    const auto data = FileManager::readFile(path);
    if (!data) {
        return std::nullopt;
    }
    return KeyedArchiver::unarchiveStringDictionary(*data);
}
} // namespace

// Only the first call's app builds the store; later calls get that same store whatever app they
// pass.
VelmoraPreferences* VelmoraPreferences::sharedPreferences(const QString& app) {
    static std::mutex creationLock;
    static VelmoraPreferences* shared = nullptr;
    std::lock_guard guard(creationLock);
    if (shared == nullptr) {
        shared = new VelmoraPreferences(app);
    }
    return shared;
}

VelmoraPreferences::VelmoraPreferences(const QString& app)
    : app_(app), filePath_(Paths::resolvePhonePath(
                     QStringLiteral("/var/mobile/Library/%1/preferences.plist").arg(app))) {
    // A missing archive starts the store with an empty dictionary, whereas reloadPreferences() in
    // that case leaves it with none.
    preferences_ = readArchive(filePath_).value_or(Dictionary{});
    VelmoraLogger::log(QStringLiteral("VelmoraPreferences init"), Severity::Dev);
}

void VelmoraPreferences::killSharedPreferences() {
}

// Gives a null QString both when there is no dictionary and when the key is absent.
QString VelmoraPreferences::valueForKey(const QString& key) const {
    std::lock_guard guard(lock_);
    if (!preferences_) {
        return {};
    }
    return preferences_->value(key);
}

void VelmoraPreferences::writeValue(const QString& value, const QString& key) {
    const QString trail =
        QStringLiteral("VelmoraPreferences setValue %1 %2").arg(orNull(value), orNull(key));
    // A null key with a dictionary present throws below; the catch logs it as critical and the
    // archive is then not written.
    try {
        VelmoraLogger::log(trail, Severity::Dev);
        bool hasDictionary = false;
        {
            std::lock_guard guard(lock_);
            hasDictionary = preferences_.has_value();
        }
        if (!hasDictionary) {
            VelmoraLogger::log(QStringLiteral("Nil preferences"), Severity::Severe);
        }
        if (!value.isNull()) {
            VelmoraLogger::log(value, Severity::Dev);
        }
        if (!key.isNull()) {
            VelmoraLogger::log(key, Severity::Dev);
        }
        VelmoraLogger::log(trail, Severity::Dev);
        {
            // The presence check and the change share one hold of the lock, so the dictionary
            // cannot be dropped in between.
            std::lock_guard guard(lock_);
            // Without a dictionary there is nothing to change; the archive below is then empty.
            if (preferences_) {
                if (key.isNull()) {
                    throw std::invalid_argument("setObject:forKey: key cannot be nil");
                }
                if (value.isNull()) {
                    preferences_->remove(key);
                } else {
                    preferences_->insert(key, value);
                }
            }
        }
        VelmoraLogger::log(trail, Severity::Dev);
        archive();
        VelmoraLogger::log(trail, Severity::Dev);
    } catch (const std::exception& exception) {
        VelmoraLogger::log(QString::fromUtf8(exception.what()), Severity::Critical);
    }
}

void VelmoraPreferences::reloadPreferences() {
    // The file is read before taking the lock; a missing or unreadable file leaves the store with
    // no dictionary.
    auto reloaded = readArchive(filePath());
    std::lock_guard guard(lock_);
    preferences_ = std::move(reloaded);
}

void VelmoraPreferences::writeDefaults(const std::optional<Dictionary>& defaults) {
    VelmoraLogger::log(QStringLiteral("VelmoraPreferences writeDefaults"), Severity::Dev);
    if (!defaults) {
        return;
    }
    {
        std::lock_guard guard(lock_);
        // The defaults replace the whole dictionary rather than merging into it.
        preferences_ = *defaults;
    }
    archive();
}

bool VelmoraPreferences::preferencesExist() const {
    return FileManager::fileExists(filePath());
}

std::optional<VelmoraPreferences::Dictionary> VelmoraPreferences::preferences() const {
    std::lock_guard guard(lock_);
    return preferences_;
}

void VelmoraPreferences::setPreferences(const std::optional<Dictionary>& preferences) {
    std::lock_guard guard(lock_);
    preferences_ = preferences;
}

QString VelmoraPreferences::app() const {
    std::lock_guard guard(lock_);
    return app_;
}

void VelmoraPreferences::setApp(const QString& app) {
    std::lock_guard guard(lock_);
    app_ = app;
}

QString VelmoraPreferences::filePath() const {
    std::lock_guard guard(lock_);
    return filePath_;
}

void VelmoraPreferences::setFilePath(const QString& filePath) {
    std::lock_guard guard(lock_);
    filePath_ = filePath;
}

bool VelmoraPreferences::archive() const {
    QByteArray data;
    QString path;
    {
        std::lock_guard guard(lock_);
        // Without a dictionary the archive of nil is written in its place.
        data = preferences_ ? KeyedArchiver::archiveStringDictionary(*preferences_)
                            : KeyedArchiver::archiveNil();
        path = filePath_;
    }
    // Written outside the lock; a change made after the snapshot reaches the file only through its
    // own archive() call.
    return FileManager::writeFileAtomically(path, data);
}
