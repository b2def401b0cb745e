/*
 * End-to-end tests of the PDF renderer. Each test begins a file in a fresh sandbox whose
 * preferences set a page limit, draws text blocks or pictures from a y position, ends the file,
 * and then inspects the written PDF. The inspection covers page counts, positioned words, embedded
 * image lists and pixels rasterised with pdftoppm. The block helper copies the callers' rule that
 * a returned 40.0 means a new page was begun and the block must be drawn again at its top. The
 * checks cover header style by flag, overflow at the page foot, rollover into numbered files, very
 * long messages and their memory use, picture scaling and colour, progress reporting from a worker
 * thread, and parsing of preference strings.
 */
#include "engine/MessagePdfRenderer.h"

#include "engine/ExportFileNames.h"
#include "platform/foundation/FileManager.h"
#include "platform/text/FontCatalog.h"
#include "platform/text/TextLayout.h"
#include "support/VelmoraLogger.h"
#include "support/VelmoraPreferences.h"
#include "tests/common/PdfText.h"
#include "tests/common/PeakMemory.h"
#include "tests/common/TestSandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

const QString kSans = QStringLiteral("Helvetica");

class MessagePdfRendererTest : public ::testing::Test {
protected:
    // Every fixture test starts with maxPages 200. usePreferences replaces the whole dictionary,
    // so a test that sets other values must repeat maxPages if it still needs that limit.
    void SetUp() override { usePreferences({{QStringLiteral("maxPages"), QStringLiteral("200")}}); }

    // A fresh preferences dictionary in this test's sandbox.
    void usePreferences(const VelmoraPreferences::Dictionary& values) {
        // The preferences file sits under the sandbox's phone path, so each test gets its own
        // file. The store returned for "Papyrant" is pointed at it and given exactly these values.
        const QString folder = sandbox.phonePath(QStringLiteral("/var/mobile/Library/Papyrant"));
        FileManager::createDirectory(folder);
        auto* store = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
        store->setFilePath(folder + QStringLiteral("/preferences.plist"));
        store->setPreferences(values);
    }

    QString docs() const { return VelmoraLogger::docsPath(); }
    // Output files land in the logger's documents folder as message-N.pdf with the default stem,
    // so pdf(0) is the first file.
    QString pdf(int number) const {
        return QStringLiteral("%1/message-%2.pdf").arg(docs()).arg(number);
    }

    // Draws a block the way the runs do: once more at 40.0 after a 40.0 result.
    float block(const QString& text, const QString& date, const QString& flag, float y,
                const QString& subject = QString(), bool mms = false) {
        // drawText returns the y after the block, or 40.0 when the block did not fit and a new
        // page was begun. BlockContractAtThePageFoot shows that nothing is written in that case,
        // so the block is drawn a second time at the top of the new page.
        const float next =
            renderer.drawText(text, date, flag, QStringLiteral("Anna"), subject, mms, y);
        if (next == 40.0f) {
            return renderer.drawText(text, date, flag, QStringLiteral("Anna"), subject, mms, 40.0f);
        }
        return next;
    }

    // The whole log as Latin-1 text, or empty when it cannot be read.
    QString logText() const {
        return QString::fromLatin1(
            FileManager::readFile(VelmoraLogger::logFilePath()).value_or(QByteArray()));
    }

    TestSandbox sandbox;
    // One renderer per test. Cases looping inside a test reuse it and call beginFirstFile again
    // for each case.
    MessagePdfRenderer renderer;
};

// Builds "word0 word1 … word{count-1}". Each word is distinct, so any loss, repeat or reordering
// shows up in a comparison.
QString words(int count, const QString& stem = QStringLiteral("word")) {
    QStringList list;
    for (int i = 0; i < count; ++i) {
        list << stem + QString::number(i);
    }
    return list.join(u' ');
}

// Heights as the renderer measures them.
double measured(const QString& text, const QFont& font) {
    // Measures inside a box 606 points wide, the body column, so the expected heights use the
    // renderer's own wrapping width.
    return TextLayout::sizeWithFont(text, font, QSizeF(606, 786)).height();
}

} // namespace

// Covers a separator (flag -1, bold, no header), received and sent SMS, an iMessage with an empty
// body whose header stands alone, an MMS whose subject precedes its text, and flags outside the
// style table that show only their date. The final "1" is the page number.
TEST_F(MessagePdfRendererTest, FirstPageShowsSeparatorHeadersAndBodiesInOrderWithItsNumber) {
    ASSERT_TRUE(renderer.beginFirstFile());
    float y = 40.0f;
    y = block(QStringLiteral("Conversation with Anna"), QString(), QStringLiteral("-1"), y);
    y = block(QStringLiteral("Hi there"), QStringLiteral("2024-01-01"), QStringLiteral("2"), y);
    y = block(QStringLiteral("Hello back"), QStringLiteral("2024-01-02"), QStringLiteral("3"), y);
    y = block(QString(), QStringLiteral("2024-01-03"), QStringLiteral("36869"), y);
    y = block(QStringLiteral("Blue"), QStringLiteral("2024-01-04"), QStringLiteral("12289"), y);
    y = block(QStringLiteral("Photo"), QStringLiteral("2024-01-05"), QStringLiteral("2"), y,
              QStringLiteral("Holiday"), true);
    y = block(QStringLiteral("Odd"), QStringLiteral("2024-01-06"), QStringLiteral("12289"), y,
              QString(), true);
    y = block(QStringLiteral("Other"), QStringLiteral("2024-01-07"), QStringLiteral("99"), y);
    renderer.endPdfFile();

    // alreadyWritten counts every block drawn, the separator included.
    EXPECT_EQ(renderer.alreadyWritten(), 8);
    EXPECT_EQ(renderer.generatedPDFs(), 1);
    EXPECT_EQ(PdfInspection::pageCount(pdf(0)), 1);
    EXPECT_EQ(
        PdfInspection::lines(pdf(0)),
        (QStringList{
            QStringLiteral("Conversation with Anna"),
            QStringLiteral("RECEIVED 2024-01-01 FROM:Anna - SMS"), QStringLiteral("Hi there"),
            QStringLiteral("SENT 2024-01-02 TO:Anna - SMS"), QStringLiteral("Hello back"),
            QStringLiteral("SENT 2024-01-03 TO:Anna - iMessage"),
            QStringLiteral("RECEIVED 2024-01-04 FROM:Anna - iMessage"), QStringLiteral("Blue"),
            QStringLiteral("RECEIVED 2024-01-05 FROM:Anna - MMS"), QStringLiteral("Holiday"),
            QStringLiteral("Photo"), QStringLiteral("2024-01-06"), QStringLiteral("Odd"),
            QStringLiteral("2024-01-07"), QStringLiteral("Other"), QStringLiteral("1")}));
    const auto placed = PdfInspection::words(pdf(0));
    // Text starts at the 6-point left margin.
    EXPECT_NEAR(placed.front().xMin, 6, 1.5);
    EXPECT_NEAR(placed.back().yMin, 752, 3); // the page number at the foot
    // 306 is the horizontal centre of the 612-point page, where the page number is centred.
    EXPECT_NEAR((placed.back().xMin + placed.back().xMax) / 2, 306, 1);
}

TEST_F(MessagePdfRendererTest, FullLinesOfABodyEndInsideThePageFrame) {
    // A word between 604 and 606 points wide would fit a 606 point column from x 6 and end past
    // the frame's stroke (609.5 to 610.5).
    const QFont font = renderer.bodyFont();
    // Width of the text on one line of a 10000-point box, which is effectively unwrapped.
    const auto width = [&](const QString& text) {
        return TextLayout(text, font, 10000).lines().at(0).width;
    };
    QString wide;
    // Tries m-runs of up to 51 letters. For each, is estimates how many i's bring the word to 604
    // points, using width(ms + 'i') - width("i") for the m-run so the join is measured as drawn.
    // For example, with an i 3 wide and ms + 'i' at 598, is = ceil((604 - 598 + 3) / 3) = 3. The
    // first candidate that measures within [604, 606) is kept.
    for (int m = 0; m < 52 && wide.isEmpty(); ++m) {
        const QString ms(m, u'm');
        const auto is = static_cast<int>(std::ceil(
            (604 - width(ms + u'i') + width(QStringLiteral("i"))) / width(QStringLiteral("i"))));
        const QString candidate = ms + QString(std::max(is, 0), u'i');
        const double w = width(candidate);
        if (w >= 604 && w < 606) {
            wide = candidate;
        }
    }
    ASSERT_FALSE(wide.isEmpty());
    ASSERT_TRUE(renderer.beginFirstFile());
    block(wide + QStringLiteral(" and more words to fill the next line ") + wide,
          QStringLiteral("d"), QStringLiteral("2"), 40.0f);
    renderer.endPdfFile();
    const auto drawn = PdfInspection::words(pdf(0));
    ASSERT_GT(drawn.size(), 3u);
    // The wide word is drawn twice, each filling a line. Every word must start at 2.5 or later and
    // end by 609.5, the inner edge of the frame stroke.
    for (const auto& word : drawn) {
        EXPECT_GE(word.xMin, 2.5) << word.text.toStdString();
        EXPECT_LE(word.xMax, 609.5) << word.text.toStdString();
    }
}

// The colour setters are called directly, so the table checks only which colour each case picks.
// Received and sent SMS and MMS bodies take the SMS colours, and the two iMessage flags take the
// iMessage colours. Separators get black, and cases with no header style get no colour: value_or
// yields an invalid QColor. Separator headers are bold 12-point, and all others are italic
// 10-point.
TEST_F(MessagePdfRendererTest, BlockStylesFollowTheFlagTable) {
    renderer.setSmsRecColor(QColor(Qt::red));
    renderer.setSmsSentColor(QColor(Qt::green));
    renderer.setIMsgRecColor(QColor(Qt::blue));
    renderer.setIMsgSentColor(QColor(Qt::yellow));
    struct Case {
        const char* flag;
        bool mms;
        const char* header;
        bool bold;
        QColor body;
    };
    const QColor black = QColor::fromRgbF(0, 0, 0);
    // "02" getting no style shows that flags are matched as exact strings, not read as numbers.
    // The iMessage flags with mms set also fall outside the table.
    for (const Case& c : {
             Case{"3", false, "SENT D TO:N - SMS", false, Qt::green},
             Case{"2", false, "RECEIVED D FROM:N - SMS", false, Qt::red},
             Case{"36869", false, "SENT D TO:N - iMessage", false, Qt::yellow},
             Case{"12289", false, "RECEIVED D FROM:N - iMessage", false, Qt::blue},
             Case{"3", true, "SENT D TO:N - MMS", false, Qt::green},
             Case{"2", true, "RECEIVED D FROM:N - MMS", false, Qt::red},
             Case{"-1", false, "D", true, black},
             Case{"-1", true, "D", true, black},
             Case{"36869", true, "D", false, QColor()},
             Case{"12289", true, "D", false, QColor()},
             Case{"02", false, "D", false, QColor()},
         }) {
        const auto style = renderer.blockStyle(QStringLiteral("D"), QString::fromLatin1(c.flag),
                                               QStringLiteral("N"), c.mms);
        SCOPED_TRACE(std::string(c.flag) + (c.mms ? " mms" : ""));
        EXPECT_EQ(style.header, QString::fromLatin1(c.header));
        EXPECT_EQ(style.headerFont.bold(), c.bold);
        EXPECT_EQ(style.headerFont.italic(), !c.bold);
        EXPECT_EQ(style.headerFont.pointSizeF(), c.bold ? 12.0 : 10.0);
        EXPECT_EQ(style.bodyColor.value_or(QColor()), c.body);
    }
    // Empty text and subject give a single space. Text with an empty subject still gets the
    // leading newline, and a subject goes on the line before the text.
    EXPECT_EQ(MessagePdfRenderer::bodyText(QString(), QString()), QStringLiteral(" "));
    EXPECT_EQ(MessagePdfRenderer::bodyText(QStringLiteral("t"), QStringLiteral("")),
              QStringLiteral("\nt"));
    EXPECT_EQ(MessagePdfRenderer::bodyText(QStringLiteral("t"), QStringLiteral("s")),
              QStringLiteral("s\nt"));
}

TEST_F(MessagePdfRendererTest, BodiesAreDrawnInTheColourOfTheirDirection) {
    // Colours are stored as space-separated fractions. loadColors must run after the new
    // preferences are in place for "1 0 0" to become the received-SMS colour.
    usePreferences({{QStringLiteral("smsreccolor"), QStringLiteral("1 0 0")},
                    {QStringLiteral("maxPages"), QStringLiteral("200")}});
    renderer.loadColors();
    ASSERT_TRUE(renderer.beginFirstFile());
    renderer.drawText(QStringLiteral("RRRRRRRRRRRRRRRR"), QStringLiteral("2024"),
                      QStringLiteral("2"), QStringLiteral("Anna"), QString(), false, 40.0f);
    renderer.endPdfFile();

    QProcess render;
    // At 72 dpi one PDF point is one pixel, so word boxes from the text layer index the raster
    // directly. -singlefile writes page.png with no page suffix.
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), pdf(0), docs() + QStringLiteral("/page")});
    ASSERT_TRUE(render.waitForFinished(30000));
    const QImage page(docs() + QStringLiteral("/page.png"));
    ASSERT_FALSE(page.isNull());
    const auto placed = PdfInspection::words(pdf(0));
    ASSERT_GE(placed.size(), 4u);
    // Counts the pixels in a word's box that are strongly red with little green or blue.
    const auto countReddish = [&](const PdfInspection::Word& word) {
        int red = 0;
        for (int x = int(word.xMin); x < int(word.xMax); ++x) {
            for (int y = int(word.yMin); y < int(word.yMax); ++y) {
                const QColor c = page.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
            }
        }
        return red;
    };
    EXPECT_EQ(countReddish(placed[0]), 0); // "RECEIVED": header in black
    // Words 0 to 4 are the header "RECEIVED 2024 FROM:Anna - SMS", so word 5 is the body.
    EXPECT_EQ(placed[5].text, QStringLiteral("RRRRRRRRRRRRRRRR"));
    EXPECT_GT(countReddish(placed[5]), 20); // the body
    // The frame is brown.
    const QColor frame = page.pixelColor(2, 300);
    EXPECT_GT(frame.red(), frame.blue() + 40);
}

TEST_F(MessagePdfRendererTest, BlockContractAtThePageFoot) {
    const QFont header = FontCatalog::fontWithName(QStringLiteral("Helvetica-Oblique"), 10);
    // room is a block's height as the test reckons it: header line, 1-point gap, body height, then
    // 4 points below.
    const double room = measured(QStringLiteral("RECEIVED d FROM:Anna - SMS"), header) + 1 +
                        measured(QStringLiteral("text"), renderer.bodyFont()) + 4;
    struct Case {
        float y;
        float expected; // 0: drawn, ending at y + room
        const char* logLine;
    };
    // A start at 746 or lower down is refused, and exactly 746 logs a different message ending in
    // "2". A block that would end exactly on the 752 foot is still refused, while one starting
    // half a point higher is drawn. A refused block writes nothing and begins a second page.
    for (const Case& c : {Case{746.0f, 40.0f, "no space left on this page 2"},
                          Case{745.9f, 40.0f, "no space left on this page"},
                          Case{static_cast<float>(752 - room), 40.0f, "no space left on this page"},
                          Case{static_cast<float>(751.5 - room), 0, nullptr}}) {
        SCOPED_TRACE(c.y);
        ASSERT_TRUE(renderer.beginFirstFile());
        // Reset for each case because the renderer persists across iterations. The counter 17 is
        // echoed in the log message.
        renderer.setAlreadyWritten(0);
        renderer.setExtractionCounter(17);
        const float next =
            renderer.drawText(QStringLiteral("text"), QStringLiteral("d"), QStringLiteral("2"),
                              QStringLiteral("Anna"), QString(), false, c.y);
        renderer.endPdfFile();
        if (c.expected == 40.0f) {
            EXPECT_EQ(next, 40.0f);
            EXPECT_EQ(renderer.alreadyWritten(), 0);
            EXPECT_EQ(PdfInspection::pageCount(pdf(0)), 2);
            EXPECT_TRUE(logText().endsWith(
                QStringLiteral("Writing message 17, but %1").arg(QLatin1String(c.logLine))));
        } else {
            EXPECT_EQ(next, static_cast<float>(c.y + room));
            EXPECT_EQ(renderer.alreadyWritten(), 1);
            EXPECT_EQ(PdfInspection::pageCount(pdf(0)), 1);
        }
    }
}

// Eight pages are drawn under various limits. With limit 2 the files hold 3, 3 and 2 pages, so
// each file takes one page past the limit before rolling over; limits 7 and 8 both keep all eight
// in one file. A missing, non-numeric or negative limit gives one page per file. sequencePrefix
// replaces the "message" stem with "/" turned into "_", and an empty prefix falls back to
// "message".
TEST_F(MessagePdfRendererTest, PagesRollOverIntoNumberedFilesAfterTheLimit) {
    struct Case {
        const char* maxPages; // nullptr: missing
        const char* prefix;
        const char* fileStem;
        std::vector<int> pagesPerFile;
    };
    for (const Case& c :
         {Case{"2", nullptr, "message", {3, 3, 2}},
          Case{nullptr, "chat", "chat", {1, 1, 1, 1, 1, 1, 1, 1}},
          Case{"abc", nullptr, "message", {1, 1, 1, 1, 1, 1, 1, 1}},
          Case{"-3", nullptr, "message", {1, 1, 1, 1, 1, 1, 1, 1}},
          Case{" 7 pages", "../up/x", ".._up_x", {8}}, Case{"8", "", "message", {8}}}) {
        SCOPED_TRACE(c.fileStem);
        VelmoraPreferences::Dictionary values;
        if (c.maxPages) {
            values.insert(QStringLiteral("maxPages"), QString::fromLatin1(c.maxPages));
        }
        if (c.prefix) {
            values.insert(QStringLiteral("sequencePrefix"), QString::fromLatin1(c.prefix));
        }
        usePreferences(values);
        // Deletes the previous case's PDFs so the file count covers only this case. QDir::Hidden
        // is needed for dot-leading names such as ".._up_x-0.pdf".
        for (const QString& name :
             QDir(docs()).entryList({QStringLiteral("*.pdf")}, QDir::Files | QDir::Hidden)) {
            QFile::remove(docs() + u'/' + name);
        }
        ASSERT_TRUE(renderer.beginFirstFile());
        // Seven new pages after the first make eight, each with a line of text.
        for (int page = 2; page <= 8; ++page) {
            renderer.beginNewPage();
            renderer.context().drawText(QStringLiteral("page %1").arg(page), QRectF(6, 40, 606, 20),
                                        renderer.bodyFont());
        }
        renderer.endPdfFile();
        EXPECT_EQ(renderer.generatedPDFs(), static_cast<qint64>(c.pagesPerFile.size()));
        EXPECT_EQ(
            QDir(docs()).entryList({QStringLiteral("*.pdf")}, QDir::Files | QDir::Hidden).size(),
            static_cast<qsizetype>(c.pagesPerFile.size()));
        for (std::size_t file = 0; file < c.pagesPerFile.size(); ++file) {
            // Files are named stem-index.pdf, with indexes from 0.
            const QString path =
                QStringLiteral("%1/%2-%3.pdf").arg(docs(), QLatin1String(c.fileStem)).arg(file);
            EXPECT_EQ(PdfInspection::pageCount(path), c.pagesPerFile[file]) << file;
        }
    }
    // No file was written where the "../up/x" prefix would point relative to the sandbox root.
    EXPECT_FALSE(QFile::exists(sandbox.root() + QStringLiteral("/up/x-0.pdf")));
}

// A body taller than a page is drawn between two short blocks, once as 3000 words and once as a
// 12000-character word with no break. The y after it must lie inside the page (between 40 and
// 752), every page must hold text, and the word stream minus headers and page numbers must give
// back the text exactly.
TEST_F(MessagePdfRendererTest, MessageTallerThanAPageIsDrawnAcrossPagesWithoutLoss) {
    struct Case {
        const char* name;
        QString text;
    };
    const QString longWord(12000, u'x');
    for (const Case& c : {Case{"many words", words(3000)}, Case{"one endless word", longWord}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(renderer.beginFirstFile());
        renderer.setAlreadyWritten(0);
        float y = block(QStringLiteral("before"), QStringLiteral("d1"), QStringLiteral("2"), 40.0f);
        y = block(c.text, QStringLiteral("d2"), QStringLiteral("2"), y);
        EXPECT_GT(y, 40.0f);
        EXPECT_LT(y, 752.0f);
        y = block(QStringLiteral("after"), QStringLiteral("d3"), QStringLiteral("2"), y);
        renderer.endPdfFile();

        EXPECT_EQ(renderer.alreadyWritten(), 3);
        const int pages = PdfInspection::pageCount(pdf(0));
        EXPECT_GE(pages, 3);
        for (int page = 1; page <= pages; ++page) {
            EXPECT_FALSE(PdfInspection::lines(pdf(0), page).isEmpty()) << "empty page " << page;
        }
        // Every word (or every piece of the endless word) arrives once, in order.
        QStringList drawn;
        for (const auto& word : PdfInspection::words(pdf(0))) {
            drawn << word.text;
        }
        const QString all = drawn.join(u' ');
        // The body begins after the second header: find "d2", then the "FROM:Anna - SMS" after it.
        // 16 skips those 15 characters plus the joining space. The third header, "RECEIVED d3",
        // ends the body.
        const qsizetype start =
            all.indexOf(QStringLiteral("FROM:Anna - SMS"), all.indexOf(QLatin1String("d2")));
        const qsizetype end = all.indexOf(QStringLiteral("RECEIVED d3"));
        ASSERT_GT(start, 0);
        ASSERT_GT(end, start);
        QString body = all.mid(start + 16, end - start - 16);
        // Bare numbers are the page numbers at each foot. Body words all contain letters, so none
        // of them is removed.
        body.remove(QRegularExpression(QStringLiteral("(^| )\\d+( |$)"))); // page numbers
        // The endless word is broken into line-length pieces joined by spaces, so the spaces are
        // dropped before comparing.
        if (c.text == longWord) {
            body.remove(u' ');
        }
        EXPECT_EQ(body.simplified(), c.text);
        EXPECT_TRUE(all.endsWith(QStringLiteral("after")));
    }
}

// A message of megabytes on one line is drawn a page at a time: memory grows by a page or two
// of laid-out lines, never by a layout of the whole text (tens of bytes for every character).
TEST_F(MessagePdfRendererTest, AMessageOfMegabytesIsDrawnWithoutLayingItAllOutAtOnce) {
    // The limit is raised so the several hundred pages all stay in message-0.pdf.
    usePreferences({{QStringLiteral("maxPages"), QStringLiteral("100000")}});
    const QString last = QStringLiteral("theveryend");
    const QString text =
        QStringLiteral("lorem ipsum dolor sit amet ").repeated(110000) + last; // 3 million
    ASSERT_TRUE(renderer.beginFirstFile());
    // The peak is sampled after beginFirstFile, so only drawing the block counts against the 64
    // MiB bound.
    const qint64 before = peakResidentBytes();
    block(text, QStringLiteral("d"), QStringLiteral("2"), 40.0f);
    renderer.endPdfFile();
    const qint64 grown = peakResidentBytes() - before;

    EXPECT_LT(grown, 64LL * 1024 * 1024);
    const int pages = PdfInspection::pageCount(pdf(0));
    EXPECT_GT(pages, 500);
    // The last word is on the last page, so the text was not cut short.
    EXPECT_TRUE(PdfInspection::text(pdf(0), pages).contains(last));
}

TEST_F(MessagePdfRendererTest, PicturesAreScaledPlacedAndReencoded) {
    struct Case {
        int width;
        int height;
        float y;
        float expected;
        const char* drawnSize; // pixels of the embedded picture, nullptr when not drawn
    };
    // drawImage returns the y after the picture plus 6 points, or -1 when it is not drawn. Tall
    // pictures here come out 198 high, and a wide one is capped at 459 wide. So 1000x2000 becomes
    // 99x198 and ends at 40 + 198 + 6 = 244. 800x600 becomes 459x344.25 and ends at 100 + 344.25 +
    // 6 = 450.25. 100x400 at y 600 would end at 804, so it returns -1 and embeds nothing. The
    // embedded pixel size matches the drawn size.
    for (const Case& c :
         {Case{1000, 2000, 40.0f, 244.0f, "99x198"}, Case{800, 600, 100.0f, 450.25f, "459x344"},
          Case{459, 692, 300.0f, 504.0f, "131x198"}, Case{100, 400, 600.0f, -1.0f, nullptr}}) {
        SCOPED_TRACE(c.drawnSize ? c.drawnSize : "none");
        QImage picture(c.width, c.height, QImage::Format_ARGB32);
        picture.fill(QColor(20, 120, 200));
        ASSERT_TRUE(renderer.beginFirstFile());
        EXPECT_EQ(renderer.drawImage(picture, c.y), c.expected);
        renderer.endPdfFile();
        const QString list =
            PdfInspection::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf(0)});
        EXPECT_EQ(PdfInspection::imageCount(pdf(0)), c.drawnSize ? 1 : 0);
        if (c.drawnSize) {
            const QStringList size = QString::fromLatin1(c.drawnSize).split(u'x');
            EXPECT_TRUE(list.contains(
                QRegularExpression(QStringLiteral("image\\s+%1\\s+%2\\s").arg(size[0], size[1]))))
                << list.toStdString();
        }
    }
}

TEST_F(MessagePdfRendererTest, PhotoDecodedSmallerIsDrawnWhereAndAsLargeAsTheFullPhoto) {
    struct Case {
        int width;
        int height;
        QSize decoded;
    };
    // Sizes that do not divide evenly or would fall below the drawn size are decoded whole.
    for (const Case& c : {Case{1600, 1200, QSize(800, 600)}, Case{4000, 3000, QSize(500, 375)},
                          Case{1200, 2400, QSize(600, 1200)}, Case{1601, 1201, QSize(1601, 1201)},
                          Case{600, 400, QSize(600, 400)}}) {
        SCOPED_TRACE(c.width);
        QImage photo(c.width, c.height, QImage::Format_RGB32);
        photo.fill(QColor(200, 80, 30));
        const QString path = docs() + QStringLiteral("/photo.jpg");
        ASSERT_TRUE(photo.save(path, "JPEG", 85));
        QSize sourceSize;
        const QImage decoded = MessagePdfRenderer::pictureWithContentsOfFile(path, &sourceSize);
        EXPECT_EQ(sourceSize, QSize(c.width, c.height));
        EXPECT_EQ(decoded.size(), c.decoded);
        const QImage full = MessagePdfRenderer::imageWithContentsOfFile(path);
        for (const float y : {40.0f, 500.0f, 700.0f}) {
            ASSERT_TRUE(renderer.beginFirstFile());
            const float fromFull = renderer.drawImage(full, y);
            const float fromDecoded = renderer.drawImage(decoded, y);
            renderer.endPdfFile();
            EXPECT_EQ(fromDecoded, fromFull) << y;
        }
    }
}

// A file that is not a picture and a missing file both give a null image. Drawing a null image
// embeds nothing but still moves y by 6, from 100 to 106.
TEST_F(MessagePdfRendererTest, UnreadablePictureDrawsNothing) {
    const QString path = docs() + QStringLiteral("/broken.jpg");
    ASSERT_TRUE(FileManager::writeFileAtomically(path, QByteArray("not a picture at all")));
    const QImage picture = MessagePdfRenderer::imageWithContentsOfFile(path);
    EXPECT_TRUE(picture.isNull());
    EXPECT_TRUE(MessagePdfRenderer::imageWithContentsOfFile(docs() + QStringLiteral("/missing.png"))
                    .isNull());
    ASSERT_TRUE(renderer.beginFirstFile());
    EXPECT_EQ(renderer.drawImage(picture, 100.0f), 106.0f);
    renderer.endPdfFile();
    EXPECT_EQ(PdfInspection::imageCount(pdf(0)), 0);
}

// Progress is reported every 30 blocks as a fraction of setTotalMessages. With 60 messages, blocks
// 30 and 60 report 0.5 and 1.0, and block 61 reports nothing. Drawing runs on a worker thread, and
// the main thread waits with waitUntil before joining because the handler must run on the
// application's thread.
TEST_F(MessagePdfRendererTest, ReportsProgressEveryThirtyBlocksOnTheInterfaceThread) {
    std::vector<float> fractions;
    bool onInterfaceThread = true;
    renderer.setProgressHandler([&](float fraction) {
        fractions.push_back(fraction);
        onInterfaceThread =
            onInterfaceThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    renderer.setTotalMessages(60);
    std::atomic<bool> done = false;
    std::thread worker([&] {
        renderer.beginFirstFile();
        float y = 40.0f;
        for (int i = 0; i < 61; ++i) {
            y = block(QStringLiteral("m%1").arg(i), QStringLiteral("d"), QStringLiteral("3"), y);
        }
        renderer.endPdfFile();
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done.load(); }, 20000));
    worker.join();
    EXPECT_EQ(fractions, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_TRUE(onInterfaceThread);
    EXPECT_EQ(renderer.tAlreadyWritten(), 61);
}

TEST(MessagePdfRendererPreferences, ReadsColourTriplesAndWholeNumbersLikeThePhone) {
    const auto rgb = [](const QColor& c) {
        return QString::asprintf("%.2f %.2f %.2f %.0f", c.redF(), c.greenF(), c.blueF(),
                                 c.alphaF());
    };
    // Three space-separated components are read, and alpha is always 1. An unreadable component
    // counts as 0, and a negative one clamps to 0. A lone "0.3" leaves green and blue at 0. "0  1
    // 1" reads 0, 0, 1 because the empty field between the two spaces takes a component.
    const std::vector<std::pair<QString, const char*>> colours{
        {QString(), "0.00 0.00 0.00 1"},
        {QStringLiteral("1 0 0"), "1.00 0.00 0.00 1"},
        {QStringLiteral("0.500000 0.250000 1.000000"), "0.50 0.25 1.00 1"},
        {QStringLiteral("x 1 0.5"), "0.00 1.00 0.50 1"},
        {QStringLiteral("0  1 1"), "0.00 0.00 1.00 1"},
        {QStringLiteral("0.3"), "0.30 0.00 0.00 1"},
        {QStringLiteral("-1 -1 -1"), "0.00 0.00 0.00 1"},
    };
    for (const auto& [triple, expected] : colours) {
        EXPECT_EQ(rgb(MessagePdfRenderer::colorFromTriple(triple)), QLatin1String(expected))
            << triple.toStdString();
    }
    // Leading spaces are skipped, trailing junk is ignored and "+" is accepted. Non-numbers give
    // 0, and overflow clamps to 2147483647.
    const std::vector<std::pair<QString, qint64>> numbers{
        {QString(), 0},
        {QStringLiteral("200"), 200},
        {QStringLiteral(" -3x"), -3},
        {QStringLiteral("+4"), 4},
        {QStringLiteral("abc"), 0},
        {QStringLiteral("99999999999"), 2147483647},
    };
    for (const auto& [text, expected] : numbers) {
        EXPECT_EQ(MessagePdfRenderer::integerValue(text), expected) << text.toStdString();
    }
    EXPECT_EQ(ExportFileNames::safePrefix(QStringLiteral("a/b\\c")), QStringLiteral("a_b_c"));
    // Slashes, backslashes and control characters (CR, LF, tab, NUL, DEL) each become "_". The
    // non-ASCII é is kept.
    const QString controls =
        QStringLiteral("a\r\nb\tc") + QChar(0) + u'd' + QChar(0x7f) + QStringLiteral("e\u00e9");
    EXPECT_EQ(ExportFileNames::safePrefix(controls), QStringLiteral("a__b_c_d_e\u00e9"));
}

// Each picture kind is saved, loaded with pictureWithContentsOfFile, drawn at y 40 and rasterised
// at 72 dpi. Within a patch inside each half, every third pixel must be within 30 summed RGB
// levels of that half's colour, so dithering or palette shifts fail. Grey PNGs expect each
// colour's grey level.
TEST_F(MessagePdfRendererTest, PicturesKeepTheirColoursScaledOrNot) {
    // Two halves, each its colour; a palette picture holds just those colours.
    const QColor left(0, 160, 0);
    const QColor right(200, 40, 160);
    auto halves = [&](QImage image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.format() == QImage::Format_Mono ||
                    image.format() == QImage::Format_Indexed8) {
                    // Palette formats take index 0 or 1, which palette() maps to the two colours.
                    image.setPixel(x, y, x < image.width() / 2 ? 0 : 1);
                } else {
                    image.setPixelColor(x, y, x < image.width() / 2 ? left : right);
                }
            }
        }
        return image;
    };
    auto palette = [&](QImage::Format format, int colours) {
        QImage image(1, 1, format);
        QList<QRgb> table{left.rgb(), right.rgb()};
        // Entries past the first two only pad the 2-bit and 8-bit tables to their size; no pixel
        // uses them.
        for (int i = 2; i < colours; ++i) {
            table << qRgb(i, 255 - i, 128);
        }
        image.setColorTable(table);
        return image;
    };
    struct Kind {
        const char* name;
        QImage blank; // format and colour table; sized for each case
        const char* file;
        bool grey;
    };
    const Kind kinds[] = {
        {"1-bit palette PNG", palette(QImage::Format_Mono, 2), "png", false},
        {"2-bit palette PNG", palette(QImage::Format_Indexed8, 4), "png", false},
        {"8-bit palette PNG", palette(QImage::Format_Indexed8, 200), "png", false},
        {"grey PNG", QImage(1, 1, QImage::Format_Grayscale8), "png", true},
        {"alpha PNG", QImage(1, 1, QImage::Format_ARGB32), "png", false},
        {"JPEG", QImage(1, 1, QImage::Format_RGB32), "jpg", false},
    };
    for (const Kind& kind : kinds) {
        // Drawn a third as large (taller than the tall-picture limit), capped in width, as it is.
        for (const auto& [size, drawn] : {std::pair{QSize(600, 600), QSize(198, 198)},
                                          std::pair{QSize(600, 300), QSize(459, 229)},
                                          std::pair{QSize(200, 100), QSize(200, 100)}}) {
            SCOPED_TRACE(std::string(kind.name) + ' ' + std::to_string(size.width()) + 'x' +
                         std::to_string(size.height()));
            // The blank image supplies only the format and colour table, and the source is rebuilt
            // at each size.
            QImage source(size, kind.blank.format());
            source.setColorTable(kind.blank.colorTable());
            source = halves(source);
            const QString path = docs() + QStringLiteral("/picture.") + QLatin1String(kind.file);
            ASSERT_TRUE(source.save(path, kind.file, 95));
            const QImage picture = MessagePdfRenderer::pictureWithContentsOfFile(path, nullptr);
            ASSERT_TRUE(renderer.beginFirstFile());
            renderer.drawImage(picture, 40.0f);
            renderer.endPdfFile();

            // The raster goes to a temporary folder that is removed at the end of each iteration.
            QTemporaryDir dir;
            PdfInspection::run(QStringLiteral("pdftoppm"),
                               {QStringLiteral("-r"), QStringLiteral("72"),
                                QStringLiteral("-singlefile"), pdf(0),
                                dir.path() + QStringLiteral("/page")});
            const QImage page(dir.path() + QStringLiteral("/page.ppm"));
            ASSERT_FALSE(page.isNull());
            // Pictures are centred on the 612-point page, so x0 is the left edge. For 198 wide, x0
            // = 207 and the patches start at 231 and 330, each 49 wide, each inside its half with
            // a margin.
            const int x0 = (612 - drawn.width()) / 2;
            const int height = drawn.height();
            for (const auto& [from, colour] : {std::pair{x0 + drawn.width() / 8, left},
                                               std::pair{x0 + drawn.width() * 5 / 8, right}}) {
                const QColor expected =
                    kind.grey ? QColor::fromRgb(qGray(colour.rgb()), qGray(colour.rgb()),
                                                qGray(colour.rgb()))
                              : colour;
                // A patch of each half is that colour throughout, not a pattern of others.
                for (int y = 40 + height / 4; y < 40 + height * 3 / 4; y += 3) {
                    for (int x = from; x < from + drawn.width() / 4; x += 3) {
                        const QColor seen = page.pixelColor(x, y);
                        ASSERT_LE(std::abs(seen.red() - expected.red()) +
                                      std::abs(seen.green() - expected.green()) +
                                      std::abs(seen.blue() - expected.blue()),
                                  30)
                            << x << ',' << y << ' ' << seen.name().toStdString();
                    }
                }
            }
        }
    }
}
