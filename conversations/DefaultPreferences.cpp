/*
 * Supplies the ten default export options and writes them into the named preferences store at
 * start-up. The write is skipped only when that store already exists and its version entry equals
 * the expected string; since the version is one of the defaults, one write makes the next check
 * pass.
 */
#include "conversations/DefaultPreferences.h"

VelmoraPreferences::Dictionary DefaultPreferences::defaults() {
    return {{QStringLiteral("sequencePrefix"), QStringLiteral("message")},
            {QStringLiteral("maxPages"), QStringLiteral("200")},
            {QStringLiteral("smsreccolor"), QStringLiteral("0 0 0")},
            {QStringLiteral("smssentcolor"), QStringLiteral("0 0 0")},
            {QStringLiteral("imsgreccolor"), QStringLiteral("0 0 0")},
            {QStringLiteral("imsgsentcolor"), QStringLiteral("0 0 0")},
            {QStringLiteral("exportImages"), QStringLiteral("0")},
            {QStringLiteral("zipCompress"), QStringLiteral("1")},
            {QStringLiteral("RTL"), QStringLiteral("0")},
            {QStringLiteral("version"), QStringLiteral("1.2")}};
}

bool DefaultPreferences::writeIfMissingOrOutdated() {
    VelmoraPreferences* store = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
    // Both conditions must hold to skip. An existing store with a different version or no version
    // gets all ten defaults written again.
    if (store->preferencesExist() &&
        store->valueForKey(QStringLiteral("version")) == QStringLiteral("1.2")) {
        return false;
    }
    store->writeDefaults(defaults());
    return true;
}
