/*
 * Picks one translation table per process from the device's first preferred language and answers
 * lookups from it. The singleton's constructor reads the key list from the fixed translations file
 * and settles which file holds the tables: the fixed one when present, else the bundled resource.
 * It then runs the setup for the first matching language prefix, falling back to English. Each
 * setup goes through load(), which replaces the current table; translationFor() only reads it.
 */
#include "support/VelmoraLocalization.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PreferredLanguages.h"
#include "platform/foundation/PropertyList.h"
#include "support/VelmoraLogger.h"

#include <mutex>

namespace {
const QString kFixedLocation =
    QStringLiteral("/Library/Application Support/Papyrant/Translations.plist");
} // namespace

// Built once under the lock, so concurrent first calls get the same object, which is not freed.
VelmoraLocalization* VelmoraLocalization::sharedInstance() {
    static std::mutex creationLock;
    static VelmoraLocalization* shared = nullptr;
    std::lock_guard guard(creationLock);
    if (shared == nullptr) {
        shared = new VelmoraLocalization();
    }
    return shared;
}

VelmoraLocalization::VelmoraLocalization() {
    const QString fixedPath = Paths::resolvePhonePath(kFixedLocation);
    if (const auto plist = PropertyList::readFile(fixedPath)) {
        const QVariant keys = plist->toMap().value(QStringLiteral("keys"));
        // A missing file, or a "keys" entry that is not a list, leaves keys_ unset.
        if (keys.typeId() == QMetaType::QVariantList) {
            keys_ = keys.toList();
        }
    }
    availableLanguages_ = {{QStringLiteral("it"), QStringLiteral("Italian")},
                           {QStringLiteral("en"), QStringLiteral("English")},
                           {QStringLiteral("es"), QStringLiteral("Spanish")},
                           {QStringLiteral("fr"), QStringLiteral("French")},
                           {QStringLiteral("de"), QStringLiteral("German")}};
    // Tables come from the fixed file when it exists, otherwise from the bundled
    // Translations.plist; the keys above come only from the fixed file.
    locationPath_ =
        FileManager::fileExists(fixedPath)
            ? fixedPath
            : Paths::pathForResource(QStringLiteral("Translations"), QStringLiteral("plist"));
    VelmoraLogger::log(QStringLiteral("Translations:%1").arg(keys_ ? keys_->size() : 0),
                       Severity::Dev);

    // Only the first preferred language counts; with none, the null string matches no prefix below
    // and English is loaded.
    const QStringList languages = PreferredLanguages::preferredLanguages();
    const QString language = languages.isEmpty() ? QString() : languages.first();
    VelmoraLogger::log(QStringLiteral("Loading language %1")
                           .arg(language.isNull() ? QStringLiteral("(null)") : language),
                       Severity::Dev);

    using Setup = void (VelmoraLocalization::*)();
    const std::pair<const char*, Setup> tables[] = {
        {"it", &VelmoraLocalization::setupItalian}, {"en", &VelmoraLocalization::setupEnglish},
        {"es", &VelmoraLocalization::setupSpanish}, {"fr", &VelmoraLocalization::setupFrench},
        {"de", &VelmoraLocalization::setupGerman},  {"nl", &VelmoraLocalization::setupDutch},
        {"pl", &VelmoraLocalization::setupPolish}};
    // Prefixes are tried in table order against the start of the code, so "en" and "en-GB" both
    // load the English table; only the first match runs.
    for (const auto& [prefix, setup] : tables) {
        if (language.startsWith(QLatin1String(prefix))) {
            (this->*setup)();
            return;
        }
    }
    setupEnglish();
}

int VelmoraLocalization::load(const QString& language) {
    // Cleared first, so a missing file or a language entry that is not a dictionary leaves no
    // table at all, and every lookup then gives the fallback text.
    translations_.reset();
    const auto plist = PropertyList::readFile(locationPath_);
    if (plist) {
        const QVariant table = plist->toMap().value(language);
        if (table.typeId() == QMetaType::QVariantMap) {
            QMap<QString, QString> texts;
            const QVariantMap map = table.toMap();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                // Entries whose value is not a string are dropped, so {"a":"x","b":3} yields a
                // table of one string and a count of 1.
                if (it.value().typeId() == QMetaType::QString) {
                    texts.insert(it.key(), it.value().toString());
                }
            }
            translations_ = std::move(texts);
        }
    }
    return translations_ ? static_cast<int>(translations_->size()) : 0;
}

void VelmoraLocalization::setupItalian() {
    const int count = load(QStringLiteral("it"));
    VelmoraLogger::log(QStringLiteral("Setted up italian with %1 strings").arg(count),
                       Severity::Dev);
}

void VelmoraLocalization::setupEnglish() {
    const int count = load(QStringLiteral("en"));
    VelmoraLogger::log(QStringLiteral("Setted up english with %1 strings").arg(count),
                       Severity::Dev);
}

// Dutch, Spanish and French load without logging their count.
void VelmoraLocalization::setupDutch() {
    load(QStringLiteral("nl"));
}

void VelmoraLocalization::setupSpanish() {
    load(QStringLiteral("es"));
}

void VelmoraLocalization::setupFrench() {
    load(QStringLiteral("fr"));
}

void VelmoraLocalization::setupGerman() {
    const int count = load(QStringLiteral("de"));
    VelmoraLogger::log(QStringLiteral("Setted up german with %1 strings").arg(count),
                       Severity::Dev);
}

void VelmoraLocalization::setupPolish() {
    VelmoraLogger::log(QStringLiteral("Going to setup polish"), Severity::Dev);
    const int count = load(QStringLiteral("pl"));
    VelmoraLogger::log(QStringLiteral("Setted up polish with %1 strings").arg(count),
                       Severity::Info);
}

QString VelmoraLocalization::translationFor(const QString& key) const {
    if (translations_) {
        const auto it = translations_->constFind(key);
        if (it != translations_->constEnd()) {
            return *it;
        }
    }
    return QStringLiteral("Translation not found");
}
