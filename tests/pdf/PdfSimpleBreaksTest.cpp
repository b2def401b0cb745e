/*
 * Checks PdfSimpleBreaks against Pango's own break opportunities, and checks which texts its
 * applies test accepts. sameAsPango runs pango_default_break and PdfSimpleBreaks::compute over the
 * same UTF-8 bytes into two arrays of the same size. It then compares them position by position.
 * The first test feeds it every pair, every triple and 200000 seeded random texts, and ASSERT_TRUE
 * stops the test at the first text that differs.
 */
#include "platform/pdf/PdfSimpleBreaks.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {
// Compares with Pango's own break opportunities for the text; gives false at the first
// difference, with the text and position in the failure message.
bool sameAsPango(const std::string& text) {
    // length counts bytes while chars counts characters, so for the text "é" length is 2 and chars
    // is 1.
    const int length = static_cast<int>(text.size());
    const int chars = static_cast<int>(g_utf8_strlen(text.c_str(), length));
    // Pango writes one attribute per character plus one for the position after the last, so a
    // 2-character text needs 3 entries; ours has the same size so the loop can read both arrays
    // for i from 0 to chars.
    std::vector<PangoLogAttr> pango(static_cast<std::size_t>(chars) + 1);
    std::vector<PangoLogAttr> ours(pango.size());
    pango_default_break(text.c_str(), length, nullptr, pango.data(), chars + 1);
    PdfSimpleBreaks::compute(text.c_str(), length, ours.data());
    for (int i = 0; i <= chars; ++i) {
        const PangoLogAttr& a = pango[static_cast<std::size_t>(i)];
        const PangoLogAttr& b = ours[static_cast<std::size_t>(i)];
        // The hyphen flag is checked one way only: ours may ask for a hyphen where Pango does not,
        // but may not leave one out. Any position where Pango removes the preceding character
        // fails, whatever ours says.
        if (a.is_line_break != b.is_line_break || a.is_char_break != b.is_char_break ||
            a.is_white != b.is_white || (a.break_inserts_hyphen && !b.break_inserts_hyphen) ||
            a.break_removes_preceding) {
            ADD_FAILURE() << "\"" << text << "\" at " << i << ": line " << a.is_line_break << "/"
                          << b.is_line_break << " char " << a.is_char_break << "/"
                          << b.is_char_break << " white " << a.is_white << "/" << b.is_white
                          << " hyphen " << a.break_inserts_hyphen << "/" << b.break_inserts_hyphen;
            // Stopping at the first difference gives one message per failing text.
            return false;
        }
    }
    return true;
}
} // namespace

// Every pair of printable characters, every triple of characters standing for each line breaking
// class such text has, and many longer texts (numbers with signs, brackets and separators,
// quotes, runs of blanks, accented, Greek and Cyrillic letters), with and without the
// paragraph's line break: the same opportunities as Pango's own breaking.
TEST(PdfSimpleBreaks, GivesPangosBreakOpportunitiesForSimpleParagraphs) {
    std::vector<std::string> printable;
    // 0x20 to 0x7E gives the 95 printable ASCII characters; with the 8 letters added that makes
    // 103, so the pair loop checks 10609 texts for each of the two endings.
    for (char c = 0x20; c < 0x7F; ++c) {
        printable.emplace_back(1, c);
    }
    for (const char* letter : {"é", "ß", "Ω", "λ", "Ж", "ё", "Ł", "ñ"}) {
        printable.emplace_back(letter);
    }
    for (const std::string& end : {std::string(), std::string("\n")}) {
        for (const std::string& a : printable) {
            ASSERT_TRUE(sameAsPango(a + end));
            for (const std::string& b : printable) {
                ASSERT_TRUE(sameAsPango(a + b + end));
            }
        }
    }
    std::vector<std::string> classes;
    // Building from the literal gives 31 one-character strings; with the two letters added there
    // are 33, and the triple loop checks 35937 texts, none with a closing line break.
    for (const char c : std::string("aZ0 .,:!?\"'()[]{}-/$+\\%|#&*<@_~")) {
        classes.emplace_back(1, c);
    }
    classes.emplace_back("é");
    classes.emplace_back("Ж");
    for (const std::string& a : classes) {
        for (const std::string& b : classes) {
            for (const std::string& c : classes) {
                ASSERT_TRUE(sameAsPango(a + b + c));
            }
        }
    }
    // Repeating letters, digits and blanks makes them more likely in random texts: of the 50
    // entries, 5 are a blank, so about one piece in ten is a blank.
    std::vector<std::string> weighted = classes;
    for (const char* more :
         {"a", "b", "c", "d", "e", "0", "1", "2", "3", "9", " ", " ", " ", " ", "ü", "ο", "д"}) {
        weighted.emplace_back(more);
    }
    // The fixed seed makes every run draw the same 200000 texts, so a failure shows up again on
    // the next run.
    std::mt19937 random(11);
    for (int n = 0; n < 200000; ++n) {
        std::string text;
        // Each text has 1 to 30 pieces, and a piece may be several bytes long.
        const int length = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < length; ++i) {
            text += weighted[random() % weighted.size()];
        }
        // About one text in four ends with the paragraph's line break.
        if (random() % 4 == 0) {
            text += '\n';
        }
        ASSERT_TRUE(sameAsPango(text));
    }
}

TEST(PdfSimpleBreaks, AppliesToPrintableAsciiAndLettersWithAtMostAClosingLineBreak) {
    struct Case {
        const char* text;
        bool applies;
    };
    // Each literal holding a hex escape is split from the letter that follows it, because a C++
    // hex escape would otherwise take in a following a or b as another hex digit.
    for (const Case& c : {Case{"Hello, world!\n", true}, Case{"", true}, Case{"caf\xc3\xa9", true},
                          Case{"\xd0\x96\xce\xbb", true}, Case{"a\tb", false}, Case{"a\nb", false},
                          Case{"a\xc2\xa0"
                               "b",
                               false},
                          Case{"\xc2\xab"
                               "a",
                               false},
                          Case{"e\xcc\x81", false}, Case{"\xe2\x80\x94", false}}) {
        // strlen gives the byte length, so each escaped multibyte character counts as all of its
        // bytes.
        EXPECT_EQ(PdfSimpleBreaks::applies(c.text, static_cast<int>(strlen(c.text))), c.applies)
            << c.text;
    }
}
