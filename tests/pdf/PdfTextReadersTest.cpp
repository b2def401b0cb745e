#include "platform/pdf/PdfContext.h"
#include "platform/text/FontCatalog.h"
#include "tests/common/PdfText.h"
#include "tests/common/TestSandbox.h"

#include <gtest/gtest.h>

// Text drawn into a PDF file read back by three independent readers: poppler, MuPDF and pdf.js.
// Characters that draw nothing (joiners, selectors, soft hyphens, tags) reach a reader only
// through the text marked on their place, which MuPDF and pdf.js do not read; every letter that
// is drawn must read back as itself in all three, wherever else its glyph is drawn. A vowel sign
// drawn before its consonant reaches those two in drawing order.
namespace {

bool isInvisible(char32_t c) {
    return c == 0xAD || (c >= 0x200B && c <= 0x200D) || c == 0x2060 ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0000 && c <= 0xE007F);
}

// The text as compared: whitespace aside, compatibility forms as what they stand for.
QString compared(const QString& text, bool withInvisible) {
    QString out;
    for (const char32_t c : PdfInspection::comparable(text).toUcs4()) {
        if (!QChar::isSpace(c) && (withInvisible || !isInvisible(c))) {
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

} // namespace

TEST(PdfTextReaders, EveryReaderReadsTheTypedTextBack) {
    struct Case {
        QString text;
        bool rightToLeft = false;
        QString drawingOrder = QString(); // as readers of glyphs alone read it, when not text
    };
    const std::vector<Case> cases{
        {QStringLiteral("in\u00ADtake nine")},
        {QStringLiteral("ab\u200Bcd ef\u200Cgh ij\u200Dkl mn\u2060op bdfhjlnp")},
        {QStringLiteral("\u2764\uFE0F and \u2764 and \u2764\uFE0E")},
        {QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F "
                        "flag and \U0001F3F4")},
        {QStringLiteral("\U0001F44D\U0001F3FD and \U0001F44D and \U0001F3FD")},
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 and \U0001F468")},
        {QStringLiteral("\U0001F1EE\U0001F1F9 \U0001F1EE")},
        {QStringLiteral("\u0E44\u0E21\u0E48\u0E21\u0E35\u0E01\u0E32\u0E23")},
        {QStringLiteral(
             "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E"),
         false,
         QStringLiteral(
             "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u093F\u0928\u092F\u093E")},
        {QStringLiteral("\u0633\u0644\u0627\u0645 \u0644\u0627"), true},
        {QStringLiteral(
             "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"),
         true},
        {QStringLiteral("\U00020BB7\u91CE\u5BB6 \U00029E3D")},
        {QStringLiteral("office affluent fi")},
    };
    TestSandbox sandbox;
    const QString file = sandbox.home() + QStringLiteral("/readers.pdf");
    PdfContext context;
    ASSERT_TRUE(context.begin(file));
    context.beginPage();
    qreal y = 40;
    for (const Case& c : cases) {
        context.drawText(c.text, QRectF(6, y, 600, 30), FontCatalog::systemFontOfSize(14));
        y += 30;
    }
    ASSERT_TRUE(context.end());

    const QString poppler = compared(PdfInspection::text(file), true);
    const QString mupdf = compared(PdfInspection::textInFileOrder(file), true);
    const QString pdfJs = compared(PdfInspection::textByPdfJs(file), true);
    ASSERT_FALSE(pdfJs.isEmpty()) << "pdf.js did not run; scripts/install-deps brings it";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // poppler reads what is marked on a place; it orders right-to-left letters by where they
        // are drawn, turning a joined lam-alef round.
        if (!c.rightToLeft) {
            EXPECT_TRUE(poppler.contains(compared(c.text, true))) << poppler.toStdString();
        }
        const QString glyphs = compared(c.drawingOrder.isEmpty() ? c.text : c.drawingOrder, false);
        EXPECT_TRUE(mupdf.contains(glyphs)) << mupdf.toStdString();
        EXPECT_TRUE(pdfJs.contains(glyphs)) << pdfJs.toStdString();
    }
}
