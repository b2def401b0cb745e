/*
 * Tests the preferences store, which keeps a string-to-string dictionary as a keyed archive in
 * preferences.plist in the phone folder under the sandbox. sharedPreferences gives one shared
 * store, and a later call with another name returns the same object. writeDefaults replaces the
 * whole dictionary, while writeValue sets or removes one key, logs a trail and rewrites the whole
 * file. Without the folder, writes stay in memory only. A file that is no archive reads as an
 * empty dictionary, and reloading after the file is removed leaves no dictionary at all.
 */
#include "support/VelmoraPreferences.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "tests/common/TestSandbox.h"
#include "tests/support/LogReader.h"

#include <gtest/gtest.h>

namespace {
const QString kApp = QStringLiteral("Papyrant");

// Ten keys with string values; tests compare the stored file against this map.
VelmoraPreferences::Dictionary defaults() {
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

// The fixed phone folder of the preferences file exists in the simulator's device root.
QString preferencesFolder(const TestSandbox& sandbox) {
    const QString folder = sandbox.phonePath(QStringLiteral("/var/mobile/Library/Papyrant"));
    FileManager::createDirectory(folder);
    return folder;
}

std::optional<QMap<QString, QString>> storedFile(const TestSandbox& sandbox) {
    const auto data =
        FileManager::readFile(preferencesFolder(sandbox) + QStringLiteral("/preferences.plist"));
    // nullopt when the file is missing, or whatever the archive reader gives for its bytes.
    return data ? KeyedArchiver::unarchiveStringDictionary(*data) : std::nullopt;
}
} // namespace

TEST(VelmoraPreferences, StartsEmptyAndKeepsTheDefaultsInItsFile) {
    TestSandbox sandbox;
    preferencesFolder(sandbox);
    auto* store = VelmoraPreferences::sharedPreferences(kApp);
    EXPECT_FALSE(store->preferencesExist());
    EXPECT_TRUE(store->valueForKey(QStringLiteral("maxPages")).isNull());
    EXPECT_EQ(store->filePath(),
              sandbox.phonePath(QStringLiteral("/var/mobile/Library/Papyrant/preferences.plist")));

    store->writeDefaults(defaults());
    EXPECT_TRUE(store->preferencesExist());
    EXPECT_EQ(store->valueForKey(QStringLiteral("maxPages")), QStringLiteral("200"));
    EXPECT_EQ(storedFile(sandbox), defaults());
    // The name passed after the first call is ignored: the same store comes back, still named
    // kApp.
    EXPECT_EQ(VelmoraPreferences::sharedPreferences(QStringLiteral("Other")), store);
    EXPECT_EQ(store->app(), kApp);
}

TEST(VelmoraPreferences, WritesOneValueWithItsTrailAndRewritesTheWholeFile) {
    TestSandbox sandbox;
    ASSERT_TRUE(FileManager::writeFileAtomically(
        preferencesFolder(sandbox) + QStringLiteral("/preferences.plist"),
        KeyedArchiver::archiveStringDictionary(defaults())));
    // The store reads the file written just before it was obtained.
    auto* store = VelmoraPreferences::sharedPreferences(kApp);
    EXPECT_EQ(store->valueForKey(QStringLiteral("zipCompress")), QStringLiteral("1"));

    store->writeValue(QStringLiteral("5"), QStringLiteral("maxPages"));
    const QString trail = QStringLiteral("DEV:VelmoraPreferences setValue 5 maxPages");
    // The store logs "init" when created. One writeValue then logs its trail four times, with the
    // value and the key as separate DEV entries after the first.
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("=== NEW SESSION ==="),
                                       QStringLiteral("DEV:VelmoraPreferences init"), trail,
                                       QStringLiteral("DEV:5"), QStringLiteral("DEV:maxPages"),
                                       trail, trail, trail}));
    auto expected = defaults();
    expected[QStringLiteral("maxPages")] = QStringLiteral("5");
    EXPECT_EQ(storedFile(sandbox), expected);

    // A null value removes the key from the file instead of storing an empty string.
    store->writeValue(QString(), QStringLiteral("RTL"));
    expected.remove(QStringLiteral("RTL"));
    EXPECT_EQ(storedFile(sandbox), expected);
}

TEST(VelmoraPreferences, DefaultsReplaceEveryOtherKey) {
    TestSandbox sandbox;
    preferencesFolder(sandbox);
    auto* store = VelmoraPreferences::sharedPreferences(kApp);
    store->writeValue(QStringLiteral("1 0 0"), QStringLiteral("wapreccolor"));
    // Defaults replace the whole dictionary, so the key written just before is gone.
    store->writeDefaults(defaults());
    EXPECT_TRUE(store->valueForKey(QStringLiteral("wapreccolor")).isNull());
    // Passing nullopt leaves the current dictionary untouched.
    store->writeDefaults(std::nullopt);
    EXPECT_EQ(store->preferences(), defaults());
}

TEST(VelmoraPreferences, StartsEmptyFromAFileThatIsNoArchive) {
    TestSandbox sandbox;
    ASSERT_TRUE(FileManager::writeFileAtomically(
        preferencesFolder(sandbox) + QStringLiteral("/preferences.plist"), "just a text"));
    auto* store = VelmoraPreferences::sharedPreferences(kApp);
    // The file exists but is no archive: the store counts it as present, with an empty but
    // non-null dictionary.
    EXPECT_TRUE(store->preferencesExist());
    EXPECT_EQ(store->preferences(), VelmoraPreferences::Dictionary{});
    store->writeValue(QStringLiteral("x"), QStringLiteral("sequencePrefix"));
    EXPECT_EQ(storedFile(sandbox),
              (QMap<QString, QString>{{QStringLiteral("sequencePrefix"), QStringLiteral("x")}}));
}

TEST(VelmoraPreferences, KeepsValuesInMemoryWhenTheFileCannotBeWritten) {
    TestSandbox sandbox;
    auto* store = VelmoraPreferences::sharedPreferences(kApp);
    // No folder exists, so the value is kept only in memory and no file appears.
    store->writeValue(QStringLiteral("7"), QStringLiteral("maxPages"));
    EXPECT_EQ(store->valueForKey(QStringLiteral("maxPages")), QStringLiteral("7"));
    EXPECT_FALSE(store->preferencesExist());
}

TEST(VelmoraPreferences, LogsANullKeyAsCriticalAndGoesOn) {
    TestSandbox sandbox;
    preferencesFolder(sandbox);
    auto* store = VelmoraPreferences::sharedPreferences(kApp);
    // A null key is logged as critical instead of failing, and nothing is stored.
    store->writeValue(QStringLiteral("v"), QString());
    EXPECT_EQ(logLines().last(), QStringLiteral("CRITICAL:setObject:forKey: key cannot be nil"));
    EXPECT_EQ(store->preferences(), VelmoraPreferences::Dictionary{});
}

TEST(VelmoraPreferences, HasNoDictionaryAfterReloadingAMissingFile) {
    TestSandbox sandbox;
    preferencesFolder(sandbox);
    auto* store = VelmoraPreferences::sharedPreferences(kApp);
    store->writeDefaults(defaults());
    ASSERT_TRUE(FileManager::removeItem(store->filePath()));
    // Reloading a missing file leaves preferences() as nullopt, unlike the empty map from an
    // unreadable file.
    store->reloadPreferences();
    EXPECT_FALSE(store->preferences().has_value());
    EXPECT_TRUE(store->valueForKey(QStringLiteral("maxPages")).isNull());

    store->writeValue(QStringLiteral("5"), QStringLiteral("maxPages"));
    const QStringList lines = logLines();
    const qsizetype nil = lines.indexOf(QStringLiteral("SEVERE:Nil preferences"));
    // The SEVERE entry must exist and have a line before it, which must be this write's trail.
    ASSERT_GT(nil, 0);
    EXPECT_EQ(lines.at(nil - 1), QStringLiteral("DEV:VelmoraPreferences setValue 5 maxPages"));
    EXPECT_FALSE(store->preferences().has_value());
    EXPECT_TRUE(store->preferencesExist());
    // The file that does appear does not read back as a dictionary.
    EXPECT_FALSE(storedFile(sandbox).has_value());
}
