/*
 * Drives VelmoraLocalization::sharedInstance through the environment and the files each test
 * prepares. setLanguage leaves LANG as the only locale variable set. writeTranslations writes a
 * plist either under the sandbox's phone path or inside the bundle named by PAPYRANT_BUNDLE. Each
 * table gives WELCOME as the file's origin word plus the language code, so the text that comes
 * back shows which file and which table were read. The tests then check lookups, the chosen path,
 * the listed keys and the lines written to the log.
 */
#include "support/VelmoraLocalization.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "tests/common/TestSandbox.h"
#include "tests/support/LogReader.h"

#include <gtest/gtest.h>

namespace {
// For example, table("fixed en") maps WELCOME to "fixed en" and Cancel to "fixed en!".
QVariantMap table(const QString& text) {
    return {{QStringLiteral("WELCOME"), text},
            {QStringLiteral("Cancel"), text + QStringLiteral("!")}};
}

void writeTranslations(const QString& path, const QVariantMap& root) {
    // section(u'/', 0, -2) drops the last path segment, so for "/a/b/T.plist" the folder "/a/b" is
    // created before the file is written.
    FileManager::createDirectory(path.section(u'/', 0, -2));
    ASSERT_TRUE(FileManager::writeFileAtomically(path, PropertyList::toXml(root)));
}

QVariantMap allLanguages(const QString& origin) {
    // The keys list names exactly the two keys that each language table holds.
    QVariantMap root{{QStringLiteral("keys"),
                      QVariantList{QStringLiteral("WELCOME"), QStringLiteral("Cancel")}}};
    for (const char* code : {"it", "en", "es", "fr", "de", "nl", "pl"}) {
        root.insert(QLatin1String(code), table(origin + u' ' + QLatin1String(code)));
    }
    return root;
}

// LANGUAGE, LC_ALL and LC_MESSAGES outrank LANG for message language, so they are cleared to stop
// a value from the shell from deciding the test.
void setLanguage(const char* lang) {
    qunsetenv("LANGUAGE");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", lang);
}

// lastLogLine is the line expected at the end of the log after the table is set up.
struct LanguageCase {
    const char* lang;
    const char* table;
    const char* lastLogLine;
};
} // namespace

// One process per language, since the table is chosen once per process.
class TranslationLanguage : public ::testing::TestWithParam<LanguageCase> {};

// The files are written before the first sharedInstance call; a later call must return the same
// object, and an unknown key reads "Translation not found".
TEST_P(TranslationLanguage, ChoosesTheTableByTheFirstPreferredLanguage) {
    TestSandbox sandbox;
    setLanguage(GetParam().lang);
    writeTranslations(sandbox.phonePath(QStringLiteral(
                          "/Library/Application Support/Papyrant/Translations.plist")),
                      allLanguages(QStringLiteral("fixed")));
    auto* table = VelmoraLocalization::sharedInstance();
    EXPECT_EQ(table->translationFor(QStringLiteral("WELCOME")),
              QStringLiteral("fixed ") + QLatin1String(GetParam().table));
    EXPECT_EQ(table->translationFor(QStringLiteral("NOPE")),
              QStringLiteral("Translation not found"));
    EXPECT_EQ(logLines().last(), QLatin1String(GetParam().lastLogLine));
    EXPECT_EQ(VelmoraLocalization::sharedInstance(), table);
}

// pt_BR and the C locale have no table of their own and are expected to get the English one; for
// nl_BE the last line expected is the loading line, and for pl_PL the expected line has no DEV:
// prefix.
INSTANTIATE_TEST_SUITE_P(
    Languages, TranslationLanguage,
    ::testing::Values(LanguageCase{"en_GB.UTF-8", "en", "DEV:Setted up english with 2 strings"},
                      LanguageCase{"de_AT.UTF-8", "de", "DEV:Setted up german with 2 strings"},
                      LanguageCase{"nl_BE.UTF-8", "nl", "DEV:Loading language nl-BE"},
                      LanguageCase{"pl_PL.UTF-8", "pl", "Setted up polish with 2 strings"},
                      LanguageCase{"it_IT.UTF-8", "it", "DEV:Setted up italian with 2 strings"},
                      LanguageCase{"pt_BR.UTF-8", "en", "DEV:Setted up english with 2 strings"},
                      LanguageCase{"C", "en", "DEV:Setted up english with 2 strings"}));

// With both files present, "fixed en!" shows the fixed location was read, and the count logged is
// the 2 keys it lists.
TEST(VelmoraLocalization, PrefersTheFixedLocationOverTheBundle) {
    TestSandbox sandbox;
    setLanguage("en_US.UTF-8");
    const QString bundle = sandbox.root() + QStringLiteral("/bundle");
    qputenv("PAPYRANT_BUNDLE", bundle.toUtf8());
    writeTranslations(bundle + QStringLiteral("/resources/Translations.plist"),
                      allLanguages(QStringLiteral("bundle")));
    writeTranslations(sandbox.phonePath(QStringLiteral(
                          "/Library/Application Support/Papyrant/Translations.plist")),
                      allLanguages(QStringLiteral("fixed")));
    EXPECT_EQ(VelmoraLocalization::sharedInstance()->translationFor(QStringLiteral("Cancel")),
              QStringLiteral("fixed en!"));
    EXPECT_TRUE(logLines().contains(QStringLiteral("DEV:Translations:2")));
}

// With only the bundle file, the texts come from the bundle, keys() has no value, and the count
// logged is 0.
TEST(VelmoraLocalization, ReadsTheBundleButCountsKeysOnlyAtTheFixedLocation) {
    TestSandbox sandbox;
    setLanguage("en_US.UTF-8");
    const QString bundle = sandbox.root() + QStringLiteral("/bundle");
    qputenv("PAPYRANT_BUNDLE", bundle.toUtf8());
    writeTranslations(bundle + QStringLiteral("/resources/Translations.plist"),
                      allLanguages(QStringLiteral("bundle")));
    auto* table = VelmoraLocalization::sharedInstance();
    EXPECT_EQ(table->translationFor(QStringLiteral("WELCOME")), QStringLiteral("bundle en"));
    EXPECT_EQ(table->locationPath(), bundle + QStringLiteral("/resources/Translations.plist"));
    EXPECT_FALSE(table->keys().has_value());
    // The expected log gives the full order: session marker, key count, language being loaded,
    // then the setup line with its count of strings.
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("=== NEW SESSION ==="),
                                       QStringLiteral("DEV:Translations:0"),
                                       QStringLiteral("DEV:Loading language en-US"),
                                       QStringLiteral("DEV:Setted up english with 2 strings")}));
}

// German is asked for while the fixed file holds only an English table, and the lookup is not
// answered from English.
TEST(VelmoraLocalization, HasNoFallbackWhenTheLanguageOrTheFileIsMissing) {
    TestSandbox sandbox;
    setLanguage("de_DE.UTF-8");
    qputenv("PAPYRANT_BUNDLE", (sandbox.root() + QStringLiteral("/nobundle")).toUtf8());
    QVariantMap onlyEnglish{{QStringLiteral("en"), table(QStringLiteral("english"))}};
    writeTranslations(sandbox.phonePath(QStringLiteral(
                          "/Library/Application Support/Papyrant/Translations.plist")),
                      onlyEnglish);
    EXPECT_EQ(VelmoraLocalization::sharedInstance()->translationFor(QStringLiteral("WELCOME")),
              QStringLiteral("Translation not found"));
}

// With no file in either place, locationPath is empty and every lookup gives "Translation not
// found".
TEST(VelmoraLocalization, ShowsTranslationNotFoundWithoutAnyFile) {
    TestSandbox sandbox;
    setLanguage("en_US.UTF-8");
    qputenv("PAPYRANT_BUNDLE", (sandbox.root() + QStringLiteral("/nobundle")).toUtf8());
    auto* table = VelmoraLocalization::sharedInstance();
    EXPECT_TRUE(table->locationPath().isEmpty());
    EXPECT_EQ(table->translationFor(QStringLiteral("WELCOME")),
              QStringLiteral("Translation not found"));
}
