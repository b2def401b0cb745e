/*
 * Checks the bytes PdfContentStream writes: numbers rounded to at most three decimals, blanks only
 * between tokens that need one, and escaping inside glyph codes and text strings.
 */
#include "platform/pdf/PdfContentStream.h"

#include <QString>
#include <gtest/gtest.h>

TEST(PdfContentStream, WritesNumbersWithAtMostThreeDecimalsAndSeparatesTokens) {
    const struct {
        qreal value;
        const char* written;
    } cases[] = {{0, "0"},          {612, "612"},
                 {-1, "-1"},        {0.5, "0.5"},
                 {1.2345, "1.235"}, {-0.0004, "0"},
                 {-2.05, "-2.05"},  {0.001, "0.001"},
                 {792.1, "792.1"},  {1e7 + 0.25, "10000000.25"}};
    for (const auto& c : cases) {
        PdfContentStream out;
        out.number(c.value);
        EXPECT_EQ(out.bytes(), QByteArray(c.written)) << c.value;
    }
    PdfContentStream out;
    // op adds a blank only where a token would otherwise run into the previous one, so "/F1"
    // follows "w" directly; raw adds no blank at all.
    out.number(1).number(0.5).op("w").op("/F1").integer(12).op("Tf").raw('[').integer(-3);
    out.raw("]TJ").op("ET");
    EXPECT_EQ(out.bytes(), QByteArray("1 0.5 w/F1 12 Tf[-3]TJ ET"));
}

TEST(PdfContentStream, EscapesTheDelimitersInsideGlyphCodes) {
    // Glyph codes whose bytes are a parenthesis, a backslash or a carriage return.
    const unsigned short codes[] = {0x2829, 0x5C0D, 0x0041};
    PdfContentStream out;
    out.codes(codes, 3);
    // Each code is two bytes, high byte first, so 0x0041 gives a zero byte followed by A; the
    // explicit length of 12 keeps that zero byte in the expected value.
    EXPECT_EQ(out.bytes(), QByteArray("(\\(\\)\\\\\\r\0A)", 12));
    out.clear();
    out.textString(QStringLiteral("a\U0001F600"));
    EXPECT_EQ(out.bytes(), QByteArray("<FEFF0061D83DDE00>"));
}
