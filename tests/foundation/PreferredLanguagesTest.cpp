/*
 * Sets the locale variables for each case and checks the language list: LANGUAGE entries come
 * first, then LC_ALL or else LANG, with encoding and modifier dropped and "_" turned into "-".
 */
#include "platform/foundation/PreferredLanguages.h"

#include <gtest/gtest.h>

TEST(PreferredLanguages, ComesFromTheLocaleEnvironmentLanguageFirst) {
    const struct {
        const char* language;
        const char* lcAll;
        const char* lang;
        QStringList expected;
    } cases[] = {
        {"", "", "de_AT.UTF-8", {QStringLiteral("de-AT")}},
        {"it_IT:en_GB",
         "",
         "de_AT.UTF-8",
         {QStringLiteral("it-IT"), QStringLiteral("en-GB"), QStringLiteral("de-AT")}},
        {"", "fr_FR.UTF-8@euro", "de_AT.UTF-8", {QStringLiteral("fr-FR")}},
        {"", "", "C.UTF-8", {}},
        {"", "", "", {}},
        {"pl", "", "POSIX", {QStringLiteral("pl")}},
    };
    for (const auto& c : cases) {
        qputenv("LANGUAGE", c.language);
        qputenv("LC_ALL", c.lcAll);
        // LC_MESSAGES is cleared so that a value from the shell running the tests cannot change
        // the expected lists.
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", c.lang);
        EXPECT_EQ(PreferredLanguages::preferredLanguages(), c.expected) << c.language << c.lang;
    }
}
