/*
 * Lays out sample texts with PdfTextLayout and checks the glyph runs it hands a writer against the
 * lines it measured. For each line, the UTF-8 text of runs(i) joined in order must equal the
 * line's text without a closing line break. Each run's clusters must add up exactly to its bytes
 * and its glyphs. The second test follows each run's pen from run.x through the glyph advances,
 * then checks that lineX plus the leftmost pen matches the alignment's offset within 0.01.
 */
#include "platform/pdf/PdfTextLayout.h"

#include "platform/pdf/PdfFont.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
// Every layout uses the same 14-point font, so the two tests' widths of 120 and 150 are measured
// against the same glyph sizes.
QFont body() {
    return PdfFont::systemFontOfSize(14);
}

// U+200D and U+200C are the zero width joiner and non-joiner, and FE00 to FE0F are the variation
// selectors; all of them lie in the first plane, so one UTF-16 unit is enough to test.
bool isJoiner(char32_t c) {
    return c == 0x200D || c == 0x200C || (c >= 0xFE00 && c <= 0xFE0F);
}
} // namespace

// The runs a writer draws from must account for every character of a line once, in reading
// order, and every glyph once, with joiners and variation selectors inside their character's
// cluster so a reader copies them with it.
TEST(PdfTextLayout, RunsCoverEachLineWithClustersThatMatchTheirTextAndGlyphs) {
    // The texts mix a tab and quotes, Hebrew with digits and Latin, Devanagari and Arabic, emoji
    // joined into sequences, a variation selector, a combining accent, a character beyond the
    // first plane and an inner line break, all wrapped at a width of 120.
    const QStringList texts = {
        QStringLiteral("Plain words, a\ttab and \"quotes\" wrapped over several narrow lines"),
        QStringLiteral("שלום עולם 123 and back to Latin"),
        QStringLiteral("नमस्ते दुनिया and مرحبا بالعالم"),
        QStringLiteral(
            "👨‍👩‍👧 family a\u200Db x\uFE0Fy e\u0301 \U0001D400\nsecond line"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const PdfTextLayout layout(text, body(), 120);
        bool sawRightToLeft = false;
        for (std::size_t i = 0; i < layout.lines().size(); ++i) {
            const auto& line = layout.lines()[i];
            // line.start and line.length index UTF-16 units of layout.text(); a line closed by
            // '\n' includes it, but no run draws it, so it is chopped before the comparison.
            QString expected = layout.text().mid(line.start, line.length);
            if (expected.endsWith(u'\n')) {
                expected.chop(1);
            }
            QByteArray covered;
            for (const PdfGlyphRun& run : layout.runs(i)) {
                ASSERT_TRUE(run.font);
                sawRightToLeft = sawRightToLeft || run.rightToLeft;
                int bytes = 0;
                std::size_t glyphs = 0;
                // A byte offset walks run.text cluster by cluster; requiring cluster.bytes to be
                // positive keeps the offset moving, and the totals checked after the loop prove
                // that the clusters split both the bytes and the glyphs with no gap or overlap.
                for (const PdfGlyphRun::Cluster& cluster : run.clusters) {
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
                // Appending the runs in the order runs(i) returns them must rebuild the line in
                // reading order, even when some runs are right-to-left.
                covered += run.text;
            }
            EXPECT_EQ(QString::fromUtf8(covered), expected) << "line " << i;
        }
        // A right-to-left run is expected exactly when the text holds the Hebrew or Arabic letter
        // tested for, so a purely left-to-right text must produce none.
        EXPECT_EQ(sawRightToLeft, text.contains(u'ש') || text.contains(u'م'));
    }
}

// The runs' pens end where the measured line ends: a writer drawing them places each line as
// the measuring did, alignment included.
TEST(PdfTextLayout, RunsReachTheMeasuredEdgesOfEachAlignment) {
    const QString text = QStringLiteral("Right and centred text over a few lines of a column");
    for (const auto alignment :
         {PdfTextAlignment::Left, PdfTextAlignment::Right, PdfTextAlignment::Center}) {
        const PdfTextLayout layout(text, body(), 150, alignment);
        ASSERT_GT(layout.lines().size(), 1u);
        for (std::size_t i = 0; i < layout.lines().size(); ++i) {
            // Starting far out of range lets the first run set both edges.
            qreal left = 1e9;
            qreal right = -1e9;
            for (const PdfGlyphRun& run : layout.runs(i)) {
                qreal pen = run.x;
                left = std::min(left, pen);
                for (const auto& glyph : run.glyphs) {
                    pen += glyph.advance;
                }
                right = std::max(right, pen);
            }
            const qreal start = layout.lineX(i) + left;
            const qreal width = layout.lines()[i].width;
            const qreal expectedStart = alignment == PdfTextAlignment::Left    ? 0
                                        : alignment == PdfTextAlignment::Right ? 150 - width
                                                                               : (150 - width) / 2;
            EXPECT_NEAR(start, expectedStart, 0.01) << i;
            // The drawn extent includes the blank that ends a wrapped line.
            EXPECT_GE(right - left + 0.01, width) << i;
        }
    }
}
