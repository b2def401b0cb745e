#include "platform/pdf/PdfAsciiBreaks.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {
// Compares with Pango's own break opportunities for the text; gives false at the first
// difference, with the text and position in the failure message.
bool sameAsPango(const std::string& text) {
    const int length = static_cast<int>(text.size());
    std::vector<PangoLogAttr> pango(static_cast<std::size_t>(length) + 1);
    std::vector<PangoLogAttr> ours(pango.size());
    pango_default_break(text.c_str(), length, nullptr, pango.data(), length + 1);
    PdfAsciiBreaks::compute(text.c_str(), length, ours.data());
    for (int i = 0; i <= length; ++i) {
        const PangoLogAttr& a = pango[static_cast<std::size_t>(i)];
        const PangoLogAttr& b = ours[static_cast<std::size_t>(i)];
        if (a.is_line_break != b.is_line_break || a.is_char_break != b.is_char_break ||
            a.is_white != b.is_white || (a.break_inserts_hyphen && !b.break_inserts_hyphen) ||
            a.break_removes_preceding) {
            ADD_FAILURE() << "\"" << text << "\" at " << i << ": line " << a.is_line_break << "/"
                          << b.is_line_break << " char " << a.is_char_break << "/"
                          << b.is_char_break << " white " << a.is_white << "/" << b.is_white
                          << " hyphen " << a.break_inserts_hyphen << "/" << b.break_inserts_hyphen;
            return false;
        }
    }
    return true;
}
} // namespace

// Every pair of printable characters, every triple of characters standing for each line breaking
// class ASCII has, and many longer texts (numbers with signs, brackets and separators, quotes,
// runs of blanks), with and without the paragraph's line break: the same opportunities as
// Pango's own breaking.
TEST(PdfAsciiBreaks, GivesPangosBreakOpportunitiesForPrintableAscii) {
    std::string printable;
    for (char c = 0x20; c < 0x7F; ++c) {
        printable += c;
    }
    for (const std::string& end : {std::string(), std::string("\n")}) {
        for (const char a : printable) {
            ASSERT_TRUE(sameAsPango(std::string(1, a) + end));
            for (const char b : printable) {
                ASSERT_TRUE(sameAsPango(std::string{a, b} + end));
            }
        }
    }
    const std::string classes = "aZ0 .,:!?\"'()[]{}-/$+\\%|#&*<@_~";
    for (const char a : classes) {
        for (const char b : classes) {
            for (const char c : classes) {
                ASSERT_TRUE(sameAsPango(std::string{a, b, c}));
            }
        }
    }
    const std::string weighted = classes + "abcdefghij0123456789     ";
    std::mt19937 random(11);
    for (int n = 0; n < 200000; ++n) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < length; ++i) {
            text += weighted[random() % weighted.size()];
        }
        if (random() % 4 == 0) {
            text += '\n';
        }
        ASSERT_TRUE(sameAsPango(text));
    }
}

TEST(PdfAsciiBreaks, AppliesToPrintableAsciiWithAtMostAClosingLineBreak) {
    EXPECT_TRUE(PdfAsciiBreaks::applies("Hello, world!\n", 14));
    EXPECT_TRUE(PdfAsciiBreaks::applies("", 0));
    EXPECT_FALSE(PdfAsciiBreaks::applies("a\tb", 3));
    EXPECT_FALSE(PdfAsciiBreaks::applies("a\nb", 3));
    EXPECT_FALSE(PdfAsciiBreaks::applies("caf\xc3\xa9", 5));
}
