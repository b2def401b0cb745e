#include "engine/MessageDatabaseReader.h"
#include "engine/MessagePdfRenderer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "support/VelmoraLogger.h"
#include "support/VelmoraPreferences.h"
#include "tests/common/PdfText.h"
#include "tests/engine/MessageDbTestSupport.h"

#include <gtest/gtest.h>
#include <map>

// Messages in every script users write, drawn through the renderer with only the fonts the
// install step brings: each must come back from the PDF exactly as it went in (emoji sequences,
// right-to-left text and characters outside the basic plane included) and be visibly drawn.
namespace {

// pdftotext puts right-to-left glyphs in order by their places and splits Arabic words where
// joined letters overlap; such text is read in the order the file holds it instead.
bool isRightToLeft(const QString& text) {
    return text.isRightToLeft();
}

struct DrawnBlock {
    QString text;
    int page = 1;
    double top = 0;    // of the body
    double bottom = 0; // of the body
};

class ScriptDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        const QString folder = sandbox.phonePath(QStringLiteral("/var/mobile/Library/Papyrant"));
        FileManager::createDirectory(folder);
        auto* store = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
        store->setFilePath(folder + QStringLiteral("/preferences.plist"));
        store->setPreferences(
            VelmoraPreferences::Dictionary{{QStringLiteral("maxPages"), QStringLiteral("200")}});
    }

    QString pdf() const { return VelmoraLogger::docsPath() + QStringLiteral("/message-0.pdf"); }

    // Draws the texts as received SMS blocks, one after the other, and ends the file.
    std::vector<DrawnBlock> draw(const QStringList& texts) {
        std::vector<DrawnBlock> blocks;
        EXPECT_TRUE(renderer.beginFirstFile());
        float y = MessagePdfRenderer::kFirstY;
        for (const QString& text : texts) {
            auto drawOnce = [&](float at) {
                return renderer.drawText(text, QStringLiteral("2013-05-01 10:00"),
                                         QStringLiteral("2"), QStringLiteral("Anna"), QString(),
                                         false, at);
            };
            float next = drawOnce(y);
            if (next == MessagePdfRenderer::kFirstY) {
                y = next;
                next = drawOnce(y);
            }
            // The header is one line of 10 points (12 high) and a 1 point gap.
            blocks.push_back(
                {text, static_cast<int>(renderer.currentPage()), y + 13.0, next - 4.0});
            y = next;
        }
        renderer.endPdfFile();
        return blocks;
    }

    // Every block's text is found in the file's text and leaves ink in its body's place.
    void expectReadBackAndDrawn(const std::vector<DrawnBlock>& blocks) {
        const QString all = PdfInspection::comparable(PdfInspection::text(pdf()));
        const QString inFileOrder =
            PdfInspection::comparable(PdfInspection::textInFileOrder(pdf()));
        std::map<int, QImage> pages;
        for (const DrawnBlock& block : blocks) {
            SCOPED_TRACE(block.text.toStdString());
            const QString text = PdfInspection::comparable(block.text);
            EXPECT_TRUE(all.contains(text) || (isRightToLeft(text) && inFileOrder.contains(text)))
                << all.toStdString();
            if (!pages.count(block.page)) {
                pages[block.page] = PdfInspection::renderedPage(pdf(), block.page);
            }
            ASSERT_FALSE(pages[block.page].isNull());
            EXPECT_GT(PdfInspection::inkIn(pages[block.page], 6, block.top, 600,
                                           block.bottom - block.top),
                      10);
        }
        // Every font is embedded, and none is a font of pictures (colour emoji reach a PDF
        // as pictures, which no reader can copy or search).
        const QStringList fonts = PdfInspection::fonts(pdf());
        ASSERT_FALSE(fonts.isEmpty());
        for (const QString& font : fonts) {
            EXPECT_FALSE(font.contains(QLatin1String("Type 3"))) << font.toStdString();
            EXPECT_TRUE(font.contains(QLatin1String(" yes yes yes "))) << font.toStdString();
        }
    }

    // The simulator's sandbox: its message database is the application's own sample.
    TestSandbox sandbox{QStringLiteral("6.1"), QStringLiteral("iPhone Simulator")};
    MessagePdfRenderer renderer;
};

} // namespace

TEST_F(ScriptDrawing, OneMessagePerScriptAndEmojiKindReadsBackExactly) {
    const QStringList messages{
        QStringLiteral("S\u00EC, perfetto! \U0001F600 \u00C7a va, na\u00EFve Gr\u00F6\u00DFe"),
        QStringLiteral(
            "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5"),
        QStringLiteral(
            "\u041F\u0440\u0438\u0432\u0435\u0442, \u043A\u0430\u043A \u0434\u0435\u043B\u0430?"),
        QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"),
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"),
        QStringLiteral("\u4F60\u597D\u4E16\u754C \u65E5\u672C\u8A9E\u306E\u6587 \uD55C\uAD6D\uC5B4 "
                       "\U00020BB7\u91CE\u5BB6 \U00029E3D"),
        QStringLiteral("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A"),
        QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E"),
        // A flag, a skin tone, a joined family and a heart with its emoji variation selector.
        QStringLiteral("\U0001F1EE\U0001F1F9 \U0001F44D\U0001F3FD "
                       "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 \u2764\uFE0F"),
        // Letter pairs a font may join into one glyph.
        QStringLiteral("office affluent"),
    };
    const auto blocks = draw(messages);
    expectReadBackAndDrawn(blocks);
    // Each message is one line of its own.
    const QStringList lines = PdfInspection::lines(pdf());
    const QStringList inFileOrder = PdfInspection::textInFileOrder(pdf()).split(u'\n');
    for (const QString& message : messages) {
        EXPECT_TRUE(isRightToLeft(message) ? inFileOrder.contains(message)
                                           : lines.contains(message))
            << message.toStdString();
    }
}

TEST_F(ScriptDrawing, CharacterNoFontHasIsDrawnAsAVisibleReplacementMark) {
    // Private-use characters, one inside and one outside the basic plane.
    const auto blocks = draw({QStringLiteral("before \uE000 middle \U0010FFFD after")});
    EXPECT_EQ(PdfInspection::lines(pdf()).value(1),
              QStringLiteral("before \uFFFD middle \uFFFD after"));
    const auto words = PdfInspection::words(pdf());
    const QImage page = PdfInspection::renderedPage(pdf(), 1);
    int marks = 0;
    for (const auto& word : words) {
        if (word.text == QStringLiteral("\uFFFD")) {
            ++marks;
            EXPECT_GT(PdfInspection::inkIn(page, word.xMin, word.yMin, word.xMax - word.xMin,
                                           word.yMax - word.yMin),
                      5);
        }
    }
    EXPECT_EQ(marks, 2);
}

TEST_F(ScriptDrawing, EveryBodyOfTheSampleDatabaseIsDrawn) {
    MessageDatabaseReader reader;
    ASSERT_TRUE(reader.open(MessageDatabaseReader::databasePath()));
    QList<QStringList> gids;
    QList<QStringList> guids;
    for (int id = 1; id <= 10; ++id) {
        (id % 2 ? gids : guids).append(QStringList{QString::number(id)});
    }
    QStringList texts;
    for (const auto& rows : {readSms(reader, gids), readIMessage(reader, guids)}) {
        for (const ReadRow& row : rows) {
            texts << row.row.text;
        }
    }
    ASSERT_GE(texts.size(), 30);
    expectReadBackAndDrawn(draw(texts));
}
