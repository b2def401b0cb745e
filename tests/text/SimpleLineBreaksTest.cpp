#include "platform/text/SimpleLineBreaks.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {
// Compares with Pango's own break opportunities for the text; gives false at the first
// difference, with the text and position in the failure message.
bool sameAsPango(const std::string& text) {
    const int length = static_cast<int>(text.size());
    const int chars = static_cast<int>(g_utf8_strlen(text.c_str(), length));
    std::vector<PangoLogAttr> pango(static_cast<std::size_t>(chars) + 1);
    std::vector<PangoLogAttr> ours(pango.size());
    pango_default_break(text.c_str(), length, nullptr, pango.data(), chars + 1);
    SimpleLineBreaks::compute(text.c_str(), length, ours.data());
    // Next to ideographs, kana and emoji the hyphen flag must be exact: a needless one would
    // send every wrapped line of such text to the full layout.
    std::vector<bool> wide(static_cast<std::size_t>(chars) + 1);
    int k = 0;
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
        wide[static_cast<std::size_t>(k++)] = g_utf8_get_char(p) >= 0x3000;
    }
    for (int i = 0; i <= chars; ++i) {
        const PangoLogAttr& a = pango[static_cast<std::size_t>(i)];
        const PangoLogAttr& b = ours[static_cast<std::size_t>(i)];
        const bool exactHyphen =
            wide[static_cast<std::size_t>(i)] || (i > 0 && wide[static_cast<std::size_t>(i - 1)]);
        if (a.is_line_break != b.is_line_break || a.is_char_break != b.is_char_break ||
            a.is_white != b.is_white || (a.break_inserts_hyphen && !b.break_inserts_hyphen) ||
            (exactHyphen && a.break_inserts_hyphen != b.break_inserts_hyphen) ||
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
// class such text has, and many longer texts (numbers with signs, brackets and separators,
// quotes, runs of blanks, accented, Greek and Cyrillic letters), with and without the
// paragraph's line break: the same opportunities as Pango's own breaking.
TEST(SimpleLineBreaks, GivesPangosBreakOpportunitiesForSimpleParagraphs) {
    std::vector<std::string> printable;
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
    std::vector<std::string> weighted = classes;
    for (const char* more :
         {"a", "b", "c", "d", "e", "0", "1", "2", "3", "9", " ", " ", " ", " ", "ü", "ο", "д"}) {
        weighted.emplace_back(more);
    }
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

// Ideographs, kana, East Asian punctuation, full-width signs and emoji next to each other and to
// the classes above: pairs of all of them, triples of one of each line breaking class, and long
// random texts mixing Chinese, Japanese and Latin words with emoji.
TEST(SimpleLineBreaks, GivesPangosBreakOpportunitiesWithIdeographsKanaAndEmoji) {
    std::vector<std::string> wide;
    for (gunichar c :
         {0x3001u,  0x3002u,  0x300Cu,  0x300Du,  0x3010u,  0x3011u,  0x301Cu, 0x3041u, 0x3042u,
          0x3063u,  0x3093u,  0x309Du,  0x30A1u,  0x30A2u,  0x30C3u,  0x30FBu, 0x30FCu, 0x30FDu,
          0x4E00u,  0x4F60u,  0x597Du,  0x9FC3u,  0x3400u,  0xFF01u,  0xFF04u, 0xFF05u, 0xFF08u,
          0xFF09u,  0xFF0Cu,  0xFF0Eu,  0xFF10u,  0xFF1Au,  0xFF1Fu,  0xFF3Bu, 0xFF5Eu, 0x1F600u,
          0x1F645u, 0x1F64Fu, 0x1F44Du, 0x1F385u, 0x1F300u, 0x1F680u, 0x1F914u}) {
        char buffer[8] = {};
        g_unichar_to_utf8(c, buffer);
        wide.emplace_back(buffer);
    }
    std::vector<std::string> others;
    for (char c = 0x20; c < 0x7F; ++c) {
        others.emplace_back(1, c);
    }
    for (const char* letter : {"é", "Ω", "Ж"}) {
        others.emplace_back(letter);
    }
    std::vector<std::string> all = wide;
    all.insert(all.end(), others.begin(), others.end());
    for (const std::string& end : {std::string(), std::string("\n")}) {
        for (const std::string& a : wide) {
            ASSERT_TRUE(SimpleLineBreaks::applies(a.c_str(), static_cast<int>(a.size())));
            for (const std::string& b : all) {
                ASSERT_TRUE(sameAsPango(a + b + end));
                ASSERT_TRUE(sameAsPango(b + a + end));
            }
        }
    }
    std::vector<std::string> classes = wide;
    for (const char c : std::string("a0 .,!?\"'()-/$%#")) {
        classes.emplace_back(1, c);
    }
    for (const std::string& a : classes) {
        for (const std::string& b : classes) {
            for (const std::string& c : classes) {
                ASSERT_TRUE(sameAsPango(a + b + c));
            }
        }
    }
    const std::vector<std::string> words = {
        "你好",     "明天见", "谢谢", "こんにちは", "ありがとう", "また明日", "カタカナー",
        "ちょっと", "。",     "、",   "「",         "」",         "！",       "？",
        "（",       "）",     "😀",    "🙏",          "👍",          "see",      "you",
        "3",        "42",     "$",    "%",          " ",          " ",        " ",
        "-",        ",",      ".",    "\"",         "(",          ")",        "é"};
    std::mt19937 random(29);
    for (int n = 0; n < 100000; ++n) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 16);
        for (int i = 0; i < length; ++i) {
            text += words[random() % words.size()];
        }
        if (random() % 4 == 0) {
            text += '\n';
        }
        ASSERT_TRUE(SimpleLineBreaks::applies(text.c_str(), static_cast<int>(text.size())));
        ASSERT_TRUE(sameAsPango(text));
    }
}

TEST(SimpleLineBreaks, AppliesToPrintableAsciiAndLettersWithAtMostAClosingLineBreak) {
    struct Case {
        const char* text;
        bool applies;
    };
    for (const Case& c :
         {Case{"Hello, world!\n", true}, Case{"", true}, Case{"caf\xc3\xa9", true},
          Case{"\xd0\x96\xce\xbb", true}, Case{"a\tb", false}, Case{"a\nb", false},
          Case{"a\xc2\xa0"
               "b",
               false},
          Case{"\xc2\xab"
               "a",
               false},
          Case{"e\xcc\x81", false}, Case{"\xe2\x80\x94", false},
          Case{"\xe4\xbd\xa0\xe3\x81\x93\xf0\x9f\x98\x80", true},
          // an emoji with a variation selector, a skin tone or a joiner; a flag
          Case{"\xe2\x9d\xa4\xef\xb8\x8f", false}, Case{"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", false},
          Case{"\xf0\x9f\x98\x80\xe2\x80\x8d\xf0\x9f\x98\x80", false},
          Case{"\xf0\x9f\x87\xaf\xf0\x9f\x87\xb5", false},
          // an ideographic space, a full-width letter
          Case{"\xe3\x80\x80", false}, Case{"\xef\xbc\xa1", false}}) {
        EXPECT_EQ(SimpleLineBreaks::applies(c.text, static_cast<int>(strlen(c.text))), c.applies)
            << c.text;
    }
}
