/*
 * Feeds raw byte strings to SqliteStatement::decodeUtf8 and checks the result. Well-formed UTF-8
 * must decode to the expected text, and each malformed form must yield no value.
 */
#include "export/SqliteStatement.h"

#include <gtest/gtest.h>

// Strict decoding: a text column is either exactly its UTF-8 text or no text at all.
TEST(SqliteStatement, DecodesOnlyWellFormedUtf8AndKeepsALeadingByteOrderMark) {
    // An empty byte array decodes to an empty string, not to nullopt.
    const struct {
        QByteArray bytes;
        std::optional<QString> expected;
    } cases[] = {
        {QByteArray(), QString()},
        {QByteArray("plain text"), QStringLiteral("plain text")},
        {QByteArray("Sì, perfetto! \xF0\x9F\x98\x80"), QStringLiteral("Sì, perfetto! \U0001F600")},
        {QByteArray("\xEF\xBB\xBFhi"), QStringLiteral("\uFEFFhi")},
        {QByteArray("\xEF\xBB\xBF"), QStringLiteral("\uFEFF")},
        {QByteArray("a\xEF\xBB\xBF"), QStringLiteral("a\uFEFF")},
        {QByteArray("\xEF\xBB\xBF\xFF"), std::nullopt},
        {QByteArray("\xED\xA0\x80"), std::nullopt},     // an encoded surrogate
        {QByteArray("\xC0\xAF"), std::nullopt},         // overlong
        {QByteArray("\xF4\x90\x80\x80"), std::nullopt}, // above U+10FFFF
        {QByteArray("cut \xE2\x82"), std::nullopt},     // truncated sequence
        {QByteArray("\x80 stray"), std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<QString> decoded = SqliteStatement::decodeUtf8(c.bytes);
        // Presence is compared apart from content, and the hex dump names the failing case.
        EXPECT_EQ(decoded.has_value(), c.expected.has_value()) << c.bytes.toHex().constData();
        if (decoded && c.expected) {
            EXPECT_EQ(*decoded, *c.expected) << c.bytes.toHex().constData();
        }
    }
}
