#include "platform/text/TextLayout.h"

#include "platform/text/FontCatalog.h"
#include "platform/text/FontMap.h"
#include "platform/text/PlainLineBreaker.h"

#include <QRandomGenerator>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <pango/pango.h>

namespace {
const QSizeF kBox(606, 786);

QFont body() {
    return FontCatalog::systemFontOfSize(14);
}

bool isJoiner(char32_t c) {
    return c == 0x200D || c == 0x200C || (c >= 0xFE00 && c <= 0xFE0F);
}

QString repeated(const QString& word, int times) {
    QStringList words;
    for (int i = 0; i < times; ++i) {
        words << word;
    }
    return words.join(u' ');
}
} // namespace

// The runs a writer draws from must account for every character of a line once, in reading
// order, and every glyph once, with joiners and variation selectors inside their character's
// cluster so a reader copies them with it.
TEST(TextLayout, RunsCoverEachLineWithClustersThatMatchTheirTextAndGlyphs) {
    const QStringList texts = {
        QStringLiteral("Plain words, a\ttab and \"quotes\" wrapped over several narrow lines"),
        QStringLiteral("שלום עולם 123 and back to Latin"),
        QStringLiteral("नमस्ते दुनिया and مرحبا بالعالم"),
        QStringLiteral(
            "👨‍👩‍👧 family a\u200Db x\uFE0Fy e\u0301 \U0001D400\nsecond line"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const TextLayout layout(text, body(), 120);
        bool sawRightToLeft = false;
        for (std::size_t i = 0; i < layout.lines().size(); ++i) {
            const auto& line = layout.lines()[i];
            QString expected = layout.text().mid(line.start, line.length);
            if (expected.endsWith(u'\n')) {
                expected.chop(1);
            }
            QByteArray covered;
            for (const GlyphRun& run : layout.runs(i)) {
                ASSERT_TRUE(run.font);
                sawRightToLeft = sawRightToLeft || run.rightToLeft;
                int bytes = 0;
                std::size_t glyphs = 0;
                for (const GlyphRun::Cluster& cluster : run.clusters) {
                    ASSERT_GT(cluster.bytes, 0);
                    const QString characters =
                        QString::fromUtf8(run.text.mid(bytes, cluster.bytes));
                    if (isJoiner(characters.at(0).unicode())) {
                        ADD_FAILURE() << "cluster starts with a joiner in line " << i;
                    }
                    bytes += cluster.bytes;
                    glyphs += static_cast<std::size_t>(cluster.glyphs);
                }
                EXPECT_EQ(bytes, run.text.size());
                EXPECT_EQ(glyphs, run.glyphs.size());
                covered += run.text;
            }
            EXPECT_EQ(QString::fromUtf8(covered), expected) << "line " << i;
        }
        EXPECT_EQ(sawRightToLeft, text.contains(u'ש') || text.contains(u'م'));
    }
}

// The runs' pens end where the measured line ends: a writer drawing them places each line as
// the measuring did, alignment included.
TEST(TextLayout, RunsReachTheMeasuredEdgesOfEachAlignment) {
    const QString text = QStringLiteral("Right and centred text over a few lines of a column");
    for (const auto alignment :
         {LineAlignment::Left, LineAlignment::Right, LineAlignment::Center}) {
        const TextLayout layout(text, body(), 150, alignment);
        ASSERT_GT(layout.lines().size(), 1u);
        for (std::size_t i = 0; i < layout.lines().size(); ++i) {
            qreal left = 1e9;
            qreal right = -1e9;
            for (const GlyphRun& run : layout.runs(i)) {
                qreal pen = run.x;
                left = std::min(left, pen);
                for (const auto& glyph : run.glyphs) {
                    pen += glyph.advance;
                }
                right = std::max(right, pen);
            }
            const qreal start = layout.lineX(i) + left;
            const qreal width = layout.lines()[i].width;
            const qreal expectedStart = alignment == LineAlignment::Left    ? 0
                                        : alignment == LineAlignment::Right ? 150 - width
                                                                            : (150 - width) / 2;
            EXPECT_NEAR(start, expectedStart, 0.01) << i;
            // The drawn extent includes the blank that ends a wrapped line.
            EXPECT_GE(right - left + 0.01, width) << i;
        }
    }
}

namespace {
// Texts of the kind messages hold: words of many lengths in Latin, Greek, Cyrillic, Chinese,
// Japanese and Korean letters,
// punctuation, quotes, hyphens, slashes, digits, emoji, runs of blanks and line breaks.
class TextMaker {
public:
    explicit TextMaker(quint32 seed) : random_(seed) {}

    QString text(int words) {
        // Sequences only the full layout joins: a skin tone, joined emoji, a flag, a variation
        // selector.
        static const QStringList joined = {
            QStringLiteral("\U0001F44D\U0001F3FD"),
            QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
            QStringLiteral("\U0001F1EF\U0001F1F5"),
            QStringLiteral("\u2764\uFE0F"),
        };
        QString text;
        if (random_.bounded(8) == 0) {
            text += u' ';
        }
        // One text in ten has one of them, anywhere.
        const int joinedAt = random_.bounded(10) == 0 ? int(random_.bounded(words)) : -1;
        for (int i = 0; i < words; ++i) {
            text += word();
            if (i == joinedAt) {
                text += joined.at(int(random_.bounded(qsizetype(joined.size()))));
            }
            const int gap = int(random_.bounded(40));
            text += gap == 0                 ? QStringLiteral("\n")
                    : gap == 1               ? QStringLiteral("  ")
                    : gap == 2               ? QStringLiteral("\n\n")
                    : gap < 20 && eastAsian_ ? QString() // Chinese and Japanese words run on
                                             : QStringLiteral(" ");
        }
        if (random_.bounded(3) == 0) {
            text.chop(1);
        }
        return text;
    }

private:
    QString word() {
        static const QStringList alphabets = {
            QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
            QStringLiteral("etaoinshrdlucmfwyp"),
            QStringLiteral("éèêëàâäôöüûçñßøåæœ"),
            QStringLiteral("αβγδεζηθικλμνξοπρστυφχψωάέήίόύώΑΒΓΔΩ"),
            QStringLiteral("абвгдежзийклмнопрстуфхцчшщъыьэюяАБВГДЯ"),
            QStringLiteral("0123456789"),
            QStringLiteral("你好明天见谢谢晚上一起吃饭我们的是不了。、"),
            QStringLiteral("こんにちはありがとうよろしくおねがいしますカタカナー「」"),
            QStringLiteral("안녕하세요감사합니다한국어"),
        };
        static const QStringList marks = {
            QStringLiteral(","),           QStringLiteral("."),
            QStringLiteral("!"),           QStringLiteral("?"),
            QStringLiteral(":"),           QStringLiteral(";"),
            QStringLiteral("\""),          QStringLiteral("'"),
            QStringLiteral("-"),           QStringLiteral("/"),
            QStringLiteral("—"),           QStringLiteral("…"),
            QStringLiteral("("),           QStringLiteral(")"),
            QStringLiteral("“"),           QStringLiteral("”"),
            QStringLiteral("«"),           QStringLiteral("»"),
            QStringLiteral("%"),           QStringLiteral("€"),
            QStringLiteral("&"),           QStringLiteral("@"),
            QStringLiteral("\U0001F600"),  QStringLiteral("\U0001F44D"),
            QStringLiteral("©"),           QStringLiteral("×"),
            QStringLiteral("±"),           QStringLiteral("§"),
            QStringLiteral("‰"),           QStringLiteral("†"),
            QStringLiteral("·"),           QStringLiteral("–"),
            QStringLiteral("’"),           QStringLiteral("。"),
            QStringLiteral("、"),          QStringLiteral("「"),
            QStringLiteral("」"),          QStringLiteral("！"),
            QStringLiteral(" \U0001F600"), QStringLiteral("\U0001F600\U0001F64F\U0001F60D"),
        };
        const int roll = int(random_.bounded(100));
        const QString& alphabet = alphabets.at(roll < 36   ? 0
                                               : roll < 52 ? 1
                                               : roll < 58 ? 2
                                               : roll < 66 ? 3
                                               : roll < 76 ? 4
                                               : roll < 82 ? 5
                                               : roll < 90 ? 6
                                               : roll < 96 ? 7
                                                           : 8);
        const int length = 1 + int(random_.bounded(random_.bounded(6) == 0 ? 18 : 9));
        QString word;
        for (int i = 0; i < length; ++i) {
            word += alphabet.at(int(random_.bounded(qsizetype(alphabet.size()))));
            if (random_.bounded(14) == 0) {
                word += marks.at(int(random_.bounded(qsizetype(marks.size()))));
            }
        }
        if (random_.bounded(5) == 0) {
            word += marks.at(int(random_.bounded(qsizetype(marks.size()))));
        }
        if (random_.bounded(12) == 0) {
            word.prepend(marks.at(int(random_.bounded(qsizetype(marks.size())))));
        }
        eastAsian_ = roll >= 82 && roll < 96;
        return word;
    }

    QRandomGenerator random_;
    bool eastAsian_ = false; // whether the last word was Chinese or Japanese
};

void expectSameRuns(const std::vector<GlyphRun>& plain, const std::vector<GlyphRun>& shaped) {
    ASSERT_EQ(plain.size(), shaped.size());
    for (std::size_t r = 0; r < plain.size(); ++r) {
        const GlyphRun& a = plain[r];
        const GlyphRun& b = shaped[r];
        EXPECT_EQ(a.font.get(), b.font.get()) << "run " << r;
        EXPECT_EQ(a.x, b.x) << "run " << r;
        EXPECT_EQ(a.text, b.text) << "run " << r;
        EXPECT_EQ(a.rightToLeft, b.rightToLeft);
        ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << "run " << r << " " << a.text.toStdString();
        for (std::size_t g = 0; g < a.glyphs.size(); ++g) {
            EXPECT_EQ(a.glyphs[g].id, b.glyphs[g].id) << "glyph " << g;
            EXPECT_EQ(a.glyphs[g].advance, b.glyphs[g].advance) << "glyph " << g;
            EXPECT_EQ(a.glyphs[g].xOffset, b.glyphs[g].xOffset);
            EXPECT_EQ(a.glyphs[g].yOffset, b.glyphs[g].yOffset);
        }
        ASSERT_EQ(a.clusters.size(), b.clusters.size()) << "run " << r;
        for (std::size_t c = 0; c < a.clusters.size(); ++c) {
            EXPECT_EQ(a.clusters[c].bytes, b.clusters[c].bytes) << "cluster " << c;
            EXPECT_EQ(a.clusters[c].glyphs, b.clusters[c].glyphs) << "cluster " << c;
        }
    }
}

// Lays the text out with and without the plain-text shortcut and expects the same lines and
// runs; gives whether the shortcut could take the text at all.
bool expectSameLayout(const QString& text, const QFont& font, qreal width,
                      LineAlignment alignment) {
    const TextLayout plain(text, font, width, alignment, true);
    const TextLayout shaped(text, font, width, alignment, false);
    EXPECT_EQ(plain.text(), shaped.text());
    EXPECT_EQ(plain.lines().size(), shaped.lines().size());
    for (std::size_t i = 0; i < std::min(plain.lines().size(), shaped.lines().size()); ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i);
        const auto& a = plain.lines()[i];
        const auto& b = shaped.lines()[i];
        EXPECT_EQ(a.start, b.start);
        EXPECT_EQ(a.length, b.length);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.top, b.top);
        EXPECT_EQ(plain.lineX(i), shaped.lineX(i));
        expectSameRuns(plain.runs(i), shaped.runs(i));
    }
    const QByteArray utf8 = text.left(4096).toUtf8();
    std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)> description(
        FontMap::description(font), pango_font_description_free);
    return PlainLineBreaker::layOut(utf8, description.get(), int(std::lround(width * 1024)),
                                    nullptr)
        .has_value();
}
} // namespace

// The shortcut for plain text must give exactly the lines and glyphs Pango's layout gives:
// same break opportunities, same fitting of words and trailing blanks, same glyphs and advances.
TEST(TextLayout, PlainTextShortcutLaysOutExactlyAsTheFullLayout) {
    const QList<QFont> fonts = {
        FontCatalog::systemFontOfSize(14),
        FontCatalog::fontWithName(QStringLiteral("Helvetica-Bold"), 10),
        FontCatalog::fontWithName(QStringLiteral("Helvetica-Oblique"), 12),
        FontCatalog::fontWithName(QStringLiteral("Helvetica-BoldOblique"), 17.5)};
    const QList<qreal> widths = {37, 80, 151.3, 300, 606};
    TextMaker maker(2024);
    int texts = 0;
    int plain = 0;
    for (int round = 0; round < 60; ++round) {
        for (const QFont& font : fonts) {
            for (const qreal width : widths) {
                const QString text = maker.text(1 + round % 7 * round);
                SCOPED_TRACE(testing::Message()
                             << "width " << width << " font " << font.family().toStdString()
                             << font.bold() << font.italic() << " text " << text.toStdString());
                const auto alignment = static_cast<LineAlignment>(round % 3);
                ++texts;
                plain += expectSameLayout(text, font, width, alignment) ? 1 : 0;
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
    // Texts longer than a window are laid out a window at a time on either path.
    for (const qreal width : {80.0, 606.0}) {
        const QString text = maker.text(1800);
        ++texts;
        plain += expectSameLayout(text, fonts.first(), width, LineAlignment::Left) ? 1 : 0;
    }
    // Most of these texts are plain (those that are not have words wider than the narrower
    // lines): the comparison must have exercised the shortcut.
    EXPECT_GT(plain, texts / 2) << plain << " of " << texts;
}

// The kinds of message text an export mostly holds all take the shortcut, with the same result.
TEST(TextLayout, PlainTextShortcutTakesCommonMessageTextsWithTheSameResult) {
    const QStringList texts = {
        QStringLiteral("see you tonight at the station \U0001F600 I will be late, sorry!"),
        QStringLiteral("привет как дела увидимся завтра вечером спасибо большое"),
        QStringLiteral("γεια σου τι κάνεις τα λέμε αύριο ευχαριστώ πολύ"),
        QStringLiteral(
            "你好明天见谢谢好的我们晚上一起吃饭こんにちはありがとうまた明日よろしくお願いします")
            .repeated(6),
        QStringLiteral("안녕하세요 감사합니다 내일 봐요"),
        QStringLiteral("Call me at 555-0123 (or +1 202 555 0199) re: \"offer\" #42 @home 50% €3"),
        // Chinese and Japanese with emoji, Latin words and digits among them
        QStringLiteral("你好明天见谢谢 \U0001F600こんにちはありがとうまた明日よろしくお願いします")
            .repeated(4),
        QStringLiteral(
            "我们晚上一起吃饭。好的！ see you at 7 \U0001F600\U0001F600 カタカナー、ちょっと"),
        QStringLiteral("\U0001F600 你好 12 ab 「明日」 \U0001F64F"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(
            expectSameLayout(text, FontCatalog::systemFontOfSize(14), 200, LineAlignment::Left));
    }
    // Emoji between, before, after and next to words, alone and in rows, wrapped or not: the
    // text and emoji runs and the blanks around them as the full layout has them.
    const QStringList emoji = {
        QStringLiteral("\U0001F600 hello"),
        QStringLiteral("hello \U0001F600"),
        QStringLiteral("hello\U0001F600world"),
        QStringLiteral("\U0001F600\U0001F607 two"),
        QStringLiteral("a \U0001F600 \U0001F64F b"),
        QStringLiteral("\U0001F600"),
        QStringLiteral("\U0001F600  "),
        QStringLiteral("  \U0001F600"),
        QStringLiteral("one \U0001F600\n\U0001F600 two"),
        QStringLiteral("Ça va? \U0001F600 très bien, merci \U0001F60A"),
        QStringLiteral("привет \U0001F600 как дела"),
        QStringLiteral("12 \U0001F600, 34!"),
    };
    // Emoji the full layout joins or colours with their neighbours never take the shortcut.
    for (const QString& text : {QStringLiteral("ok \U0001F44D\U0001F3FD thanks"),
                                QStringLiteral("\u4f60\U0001F1EF\U0001F1F5"),
                                QStringLiteral("we \U0001F468\u200D\U0001F469\u200D\U0001F467 are"),
                                QStringLiteral("love \u2764\uFE0F you")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(
            expectSameLayout(text, FontCatalog::systemFontOfSize(14), 200, LineAlignment::Left));
    }
    const QFont bold = FontCatalog::fontWithName(QStringLiteral("Helvetica-Bold"), 12);
    for (const QString& text : emoji) {
        for (const qreal width : {45.0, 90.0, 300.0}) {
            SCOPED_TRACE(testing::Message() << text.toStdString() << " width " << width);
            EXPECT_TRUE(expectSameLayout(text, bold, width, LineAlignment::Center));
        }
    }
}

// Widths that end exactly at, just before and just after a word or its trailing blanks, where the
// fitting rule decides whether blanks and the next word stay on the line.
TEST(TextLayout, PlainTextShortcutFitsWordsAndBlanksAtExactWidthsAsTheFullLayout) {
    const QFont font = FontCatalog::systemFontOfSize(14);
    const QStringList texts = {QStringLiteral("alpha beta gamma delta"),
                               QStringLiteral("alpha  beta   gamma    "),
                               QStringLiteral("one, two; three \"four\" five-six seven/eight"),
                               QStringLiteral("end of paragraph \nnext  \n  indented line ")};
    for (const QString& text : texts) {
        for (qsizetype cut = 1; cut <= text.size(); ++cut) {
            const qreal exact = TextLayout(text.left(cut), font, 10000, LineAlignment::Left, false)
                                    .lines()
                                    .at(0)
                                    .width;
            for (const qreal width : {exact - 1.0 / 1024, exact, exact + 1.0 / 1024}) {
                SCOPED_TRACE(testing::Message() << text.toStdString() << " cut " << cut);
                expectSameLayout(text, font, width, LineAlignment::Right);
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
}

// Laid out a page at a time under a height limit, a long text gives line for line what its
// whole layout gives (the same pieces of text, glyphs, places and tops), while the layout never
// holds more than the limit's lines and a piece of text.
TEST(TextLayout, APageAtATimeGivesTheWholeLayoutsLinesAndHoldsLittle) {
    QString paragraphs;
    for (int i = 0; i < 600; ++i) {
        paragraphs += QStringLiteral("word%1 and some more words to fill the line ").arg(i);
        if (i % 40 == 39) {
            paragraphs += u'\n';
        }
    }
    QString shortLines;
    for (int i = 0; i < 3000; ++i) {
        shortLines += QStringLiteral("line %1\n").arg(i);
    }
    QString mixed;
    for (int i = 0; i < 400; ++i) {
        mixed += QStringLiteral("שלום עולם %1 and Latin مرحبا بالعالم ").arg(i);
    }
    // Characters no font has, some beyond the first plane: the layout replaces them in its text.
    QString unknown;
    for (int i = 0; i < 3000; ++i) {
        unknown += QStringLiteral("ab\U0010FFFD\uE000cd ");
    }
    const struct {
        const char* name;
        QString text;
    } cases[] = {{"paragraphs", paragraphs},
                 {"short lines", shortLines},
                 {"right to left", mixed},
                 {"unknown characters", unknown},
                 {"one long word", QString(20000, u'x')}};
    constexpr qreal kPage = 700;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLayout whole(c.text, body(), 300, LineAlignment::Center);
        ASSERT_GT(whole.lines().size(), 100u);
        TextLayout piece(c.text, body(), 300, LineAlignment::Center, true, kPage);
        std::size_t next = 0;
        int step = 0;
        while (!piece.lines().empty()) {
            const auto& held = piece.lines();
            EXPECT_LE(held.back().start + held.back().length - held.front().start, 3 * 4096);
            ASSERT_LE(next + held.size(), whole.lines().size());
            for (std::size_t i = 0; i < held.size(); ++i) {
                const auto& want = whole.lines()[next + i];
                ASSERT_EQ(held[i].start, want.start) << "line " << next + i;
                EXPECT_EQ(held[i].length, want.length) << "line " << next + i;
                EXPECT_EQ(held[i].top, want.top) << "line " << next + i;
                EXPECT_EQ(held[i].width, want.width) << "line " << next + i;
                EXPECT_EQ(piece.lineX(i), whole.lineX(next + i));
                const auto& runs = piece.runs(i);
                const auto& wantRuns = whole.runs(next + i);
                ASSERT_EQ(runs.size(), wantRuns.size());
                for (std::size_t r = 0; r < runs.size(); ++r) {
                    EXPECT_EQ(runs[r].text, wantRuns[r].text);
                    EXPECT_EQ(runs[r].x, wantRuns[r].x);
                    ASSERT_EQ(runs[r].glyphs.size(), wantRuns[r].glyphs.size());
                    for (std::size_t g = 0; g < runs[r].glyphs.size(); ++g) {
                        EXPECT_EQ(runs[r].glyphs[g].id, wantRuns[r].glyphs[g].id);
                        EXPECT_EQ(runs[r].glyphs[g].advance, wantRuns[r].glyphs[g].advance);
                    }
                }
            }
            if (HasFailure()) {
                return;
            }
            // Draw some of them, as a page does, and go on.
            const std::size_t drawn = std::min<std::size_t>(held.size(), 17 + step++ % 23);
            next += drawn;
            piece.advance(drawn, kPage);
        }
        EXPECT_EQ(next, whole.lines().size());
        EXPECT_TRUE(piece.isComplete());
        EXPECT_EQ(piece.text(), whole.text());
    }
}

TEST(TextLayout, MeasuresOneLineForShortTextAndNothingForEmptyText) {
    const QSizeF one = TextLayout::sizeWithFont(QStringLiteral("Hello"), body(), kBox);
    EXPECT_GT(one.width(), 20);
    EXPECT_LT(one.width(), 60);
    EXPECT_EQ(one.height(), 17); // 1.2 em, in whole points
    EXPECT_EQ(TextLayout::sizeWithFont(QString(), body(), kBox), QSizeF(0, 0));
    const QSizeF blank = TextLayout::sizeWithFont(QStringLiteral(" "), body(), kBox);
    EXPECT_EQ(blank.height(), one.height());
}

TEST(TextLayout, WrapsAtWordBoundariesAndLineBreaks) {
    const QFont font = body();
    // Given a width that holds "alpha beta" but not "alpha beta gamma"
    const qreal width =
        TextLayout::sizeWithFont(QStringLiteral("alpha beta"), font, kBox).width() + 2;
    const TextLayout layout(QStringLiteral("alpha beta gamma"), font, width);
    ASSERT_EQ(layout.lines().size(), 2u);
    // The blank that ends the first line is not part of its width.
    const TextLayout alone(QStringLiteral("alpha beta"), font, width);
    EXPECT_NEAR(layout.lines()[0].width, alone.lines()[0].width, 0.01);
    EXPECT_EQ(layout.text().mid(layout.lines()[1].start, layout.lines()[1].length),
              QStringLiteral("gamma"));
    EXPECT_EQ(
        TextLayout::sizeWithFont(QStringLiteral("alpha beta gamma"), font, QSizeF(width, 786)),
        QSizeF(std::ceil(layout.lines()[0].width), 34)); // two lines of 16.8
    const TextLayout breaks(QStringLiteral("subject\nbody\r\nend"), font, 606);
    EXPECT_EQ(breaks.lines().size(), 3u);
}

TEST(TextLayout, BreaksInsideAWordTooLongForOneLineAndCapsTheHeight) {
    const QString word(300, u'W');
    const TextLayout layout(word, body(), 606);
    EXPECT_GT(layout.lines().size(), 3u);
    for (const auto& line : layout.lines()) {
        EXPECT_LE(line.width, 606.5);
    }
    const QSizeF capped =
        TextLayout::sizeWithFont(repeated(QStringLiteral("word"), 3000), body(), kBox);
    EXPECT_EQ(capped.height(), 786);
    EXPECT_LE(capped.width(), 606);
}

TEST(TextLayout, AMegabyteWithoutBreakPointsIsLaidOutInPiecesThatTileTheText) {
    // One megabyte of text with no place to break, a letter outside the basic plane now and then:
    // laid out a piece at a time, so its cost grows with its length and not with its square (the
    // test's time-out is the bound).
    QString text;
    while (text.size() < 1000000) {
        text += QString(997, u'x') + QStringLiteral("\U0001D400");
    }
    const TextLayout layout(text, body(), 600);
    const auto& lines = layout.lines();
    ASSERT_GT(lines.size(), 10000u);
    qsizetype next = 0;
    for (const auto& line : lines) {
        ASSERT_EQ(line.start, next);
        ASSERT_FALSE(text.at(line.start).isLowSurrogate()) << line.start;
        ASSERT_LE(line.width, 600.5);
        next = line.start + line.length;
    }
    EXPECT_EQ(next, text.size());
    // Every line but the last is full: the pieces leave no short lines where they meet.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_GT(lines[i].width, 580) << i;
    }
}
