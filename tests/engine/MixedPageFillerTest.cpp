/*
 * Checks how MixedPageFiller lays records into PDF files through a MessagePdfRenderer and a
 * RendererCanvas, pulling one record at a time from a callback. Long bodies continue on later
 * pages under a continuation line, and no word is lost, even with carriage returns, characters no
 * font has, or a word longer than a page. Subjects and pictures are placed as expected,
 * right-to-left bodies are aligned right, and the maxPages preference bounds each file. The
 * fixture points the shared preferences at a sandboxed plist before each test, and write() runs
 * the filler until its records run out. Helpers then read words, lines, pictures, bytes and log
 * text back from the produced files.
 */
#include "engine/MixedPageFiller.h"

#include "engine/BlockStyler.h"
#include "engine/MessagePdfRenderer.h"
#include "engine/RendererCanvas.h"
#include "platform/foundation/FileManager.h"
#include "platform/text/TextLayout.h"
#include "support/VelmoraLogger.h"
#include "support/VelmoraPreferences.h"
#include "tests/common/PdfText.h"
#include "tests/common/TestSandbox.h"

#include <QImage>
#include <QRegularExpression>
#include <deque>
#include <gtest/gtest.h>
#include <initializer_list>

namespace {

using Record = MixedPageFiller::Record;

// Whole first line expected on every page that carries on a message begun on an earlier page.
const QString kContinuation = QStringLiteral("CONTINUATION OF PRECEDENT MESSAGE");

// Builds a record with a fixed date, address, name and row id. The default flag "2" is the one the
// tests later find under a header starting with "RECEIVED".
Record sms(const QString& text, const QString& flag = QStringLiteral("2")) {
    return Record{{QStringLiteral("message"), text},
                  {QStringLiteral("date"), QStringLiteral("2013-09-04 15:06:40")},
                  {QStringLiteral("address"), QStringLiteral("+15551230001")},
                  {QStringLiteral("name"), QStringLiteral("Anna")},
                  {QStringLiteral("simpledate"), QStringLiteral("1378307200")},
                  {QStringLiteral("flag"), flag},
                  {QStringLiteral("rowid"), QStringLiteral("1")}};
}

// Words "w1 w2 ... wn".
QString numberedWords(int count, const QString& stem = QStringLiteral("w")) {
    // For example, numberedWords(3) gives "w1 w2 w3". Tests compare the split list against words
    // read back from a PDF, so a lost, repeated or reordered word shows up as a mismatch.
    QStringList words;
    for (int i = 1; i <= count; ++i) {
        words << stem + QString::number(i);
    }
    return words.join(u' ');
}

// Sandbox and renderer live for the whole test, and write() may run several times within one test.
// Each run numbers its files from 0 again, so a later run overwrites the files of an earlier one.
class MixedPageFillerTest : public ::testing::Test {
protected:
    // Baseline preferences for every test; tests needing other values call usePreferences again
    // with a full dictionary.
    void SetUp() override { usePreferences({{QStringLiteral("maxPages"), QStringLiteral("200")}}); }

    void usePreferences(const VelmoraPreferences::Dictionary& values) {
        const QString folder = sandbox.phonePath(QStringLiteral("/var/mobile/Library/Papyrant"));
        // The folder must exist before the store is given a plist path inside it.
        FileManager::createDirectory(folder);
        auto* store = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
        store->setFilePath(folder + QStringLiteral("/preferences.plist"));
        store->setPreferences(values);
    }

    QString pdf(int number) const {
        // For example, pdf(1) is the docs path followed by "/message-1.pdf"; write() hands these
        // names to the filler in order, starting at 0.
        return QStringLiteral("%1/message-%2.pdf").arg(VelmoraLogger::docsPath()).arg(number);
    }

    // Writes the records into files 0, 1, ... as the mixed run does; returns the file count.
    // window: bodies longer than its first value are laid out from a window of their start.
    int write(std::deque<Record> records,
              std::optional<std::pair<qsizetype, qsizetype>> window = std::nullopt,
              qint64* laidOut = nullptr) {
        const BlockStyler styler;
        RendererCanvas canvas(renderer, styler, {});
        // The callback pops the local deque by reference and returns nullopt once it is empty. The
        // filler must therefore not be used after write() returns.
        MixedPageFiller filler(renderer, canvas, [&]() -> std::optional<Record> {
            if (records.empty()) {
                return std::nullopt;
            }
            Record next = records.front();
            records.pop_front();
            return next;
        });
        if (window) {
            // Without a window argument, the filler keeps whatever body window it has by default.
            filler.setBodyWindow(window->first, window->second);
        }
        renderer.setTotalMessages(1);
        int files = 0;
        // Each generatePDFWithFilePath call writes one file and leaves the remaining records for
        // the next call. The 20-file cap stops a filler that never runs dry from looping forever,
        // and the returned count then reveals it.
        while (filler.hasRecords() && files < 20) {
            filler.generatePDFWithFilePath(pdf(files));
            ++files;
        }
        if (laidOut) {
            *laidOut = filler.charactersLaidOut();
        }
        return files;
    }

    // The file's bytes without its creation dates and identifier.
    QByteArray comparableBytes(int number) const {
        // A missing file reads as empty. The Latin-1 round trip keeps one character per byte, so
        // the regex edits leave binary streams untouched.
        QString bytes = QString::fromLatin1(FileManager::readFile(pdf(number)).value_or(""));
        // Every creation or modification date becomes "/Date ()" and the identifier array becomes
        // empty, so two runs that differ only in time and ID compare byte for byte.
        bytes.replace(QRegularExpression(QStringLiteral("/(CreationDate|ModDate) *\\([^)]*\\)")),
                      QStringLiteral("/Date ()"));
        bytes.replace(QRegularExpression(QStringLiteral("/ID *\\[[^]]*\\]")),
                      QStringLiteral("/ID []"));
        return bytes.toLatin1();
    }

    QString logText() const {
        // A missing log reads as an empty string, so "contains" checks then simply fail.
        return QString::fromLatin1(
            FileManager::readFile(VelmoraLogger::logFilePath()).value_or(QByteArray()));
    }

    // Body words of the file, page by page, without page numbers and headers.
    static QStringList bodyWords(const QString& path, const QString& stem) {
        QStringList out;
        for (const auto& word : PdfInspection::words(path)) {
            // The prefix filter drops page numbers, headers and the continuation line, keeping
            // only the generated body words, in reading order across pages.
            if (word.text.startsWith(stem)) {
                out << word.text;
            }
        }
        return out;
    }

    // Pictures placed on each page, from pdfimages' page column.
    static QList<int> picturePages(const QString& path) {
        QList<int> pages;
        const QStringList rows =
            PdfInspection::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                .split(u'\n');
        // pdfimages -list starts with two heading rows, which mid(2) skips. In each following row,
        // the first column is the page and the third is the type.
        for (const QString& row : rows.mid(2)) {
            const QStringList cells = row.simplified().split(u' ');
            // Only "image" rows are counted, so a row such as "2 0 image 300 400 ..." adds page 2.
            if (cells.size() > 2 && cells.at(2) == QLatin1String("image")) {
                pages << cells.at(0).toInt();
            }
        }
        return pages;
    }

    // Declared before renderer, so it is constructed first and destroyed last.
    TestSandbox sandbox;
    MessagePdfRenderer renderer;
};

} // namespace

TEST_F(MixedPageFillerTest, LongMessageContinuesOnNextPagesWithEveryWordInOrder) {
    // Paragraphs: line breaks inside "words" make some pages end inside a line.
    QString text = numberedWords(3000);
    // Turns the blank after position 200, then roughly every 230 characters, into a newline. Only
    // separators change, so the word list stays w1 to w3000.
    for (qsizetype at = text.indexOf(u' ', 200); at > 0; at = text.indexOf(u' ', at + 230)) {
        text[at] = u'\n';
    }
    // Both records fit in one file under the baseline maxPages of 200.
    ASSERT_EQ(write({sms(text), sms(QStringLiteral("after the long one"))}), 1);

    const int pages = PdfInspection::pageCount(pdf(0));
    ASSERT_GE(pages, 3);
    EXPECT_EQ(bodyWords(pdf(0), QStringLiteral("w")), numberedWords(3000).split(u' '));
    // Each page from the second on must start with the continuation line and end with its own
    // number.
    for (int page = 2; page <= pages; ++page) {
        const QStringList lines = PdfInspection::lines(pdf(0), page);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), kContinuation) << "page " << page;
        EXPECT_EQ(lines.last(), QString::number(page));
    }
    const QStringList last = PdfInspection::lines(pdf(0), pages);
    // The short record follows the long one on the long one's last page instead of starting a new
    // page.
    EXPECT_TRUE(last.contains(QStringLiteral("after the long one")));
    // Worked example: a long message spread over 4 pages counts 4 parts, plus the short record,
    // giving 5.
    EXPECT_EQ(renderer.tAlreadyWritten(), pages + 1); // each part of the long one, then the other
}

TEST_F(MixedPageFillerTest, CarriageReturnsAndCharactersNoFontHasLoseNoWordWhenSplit) {
    // Both make the laid-out text shorter than the stored one.
    QString text = numberedWords(2000);
    // Puts a two-character "\r\n" in place of a blank roughly every 150 characters, so the
    // laid-out text is shorter than the stored one.
    for (qsizetype at = text.indexOf(u' ', 100); at > 0; at = text.indexOf(u' ', at + 150)) {
        text.replace(at, 1, QStringLiteral("\r\n"));
    }
    // Inserts a private-use character no font has after w7. The "w" filter ignores whatever mark
    // is drawn for it.
    text.replace(QStringLiteral("w7 "), QStringLiteral("w7 \U0010FFFD "));
    ASSERT_EQ(write({sms(text)}), 1);
    EXPECT_GE(PdfInspection::pageCount(pdf(0)), 2);
    EXPECT_EQ(bodyWords(pdf(0), QStringLiteral("w")), numberedWords(2000).split(u' '));
}

TEST_F(MixedPageFillerTest, SubjectIsDrawnWithTheFirstPartOnly) {
    Record mms = sms(numberedWords(1500));
    mms.insert(QStringLiteral("subject"), QStringLiteral("Holiday plans"));
    mms.insert(QStringLiteral("mms"), QStringLiteral("1"));
    ASSERT_EQ(write({mms}), 1);

    // Page 1 must show the header ending "- MMS", then the subject on its own line, then the start
    // of the body.
    const QStringList first = PdfInspection::lines(pdf(0), 1);
    ASSERT_GE(first.size(), 3);
    EXPECT_TRUE(first.at(0).endsWith(QStringLiteral("- MMS")));
    EXPECT_EQ(first.at(1), QStringLiteral("Holiday plans"));
    EXPECT_TRUE(first.at(2).startsWith(QStringLiteral("w1 w2")));
    const QString rest = PdfInspection::text(pdf(0), 2);
    EXPECT_TRUE(rest.startsWith(kContinuation));
    // The subject is drawn once only: not on the continuation page.
    EXPECT_FALSE(rest.contains(QStringLiteral("Holiday")));
    EXPECT_EQ(bodyWords(pdf(0), QStringLiteral("w")), numberedWords(1500).split(u' '));
}

TEST_F(MixedPageFillerTest, WordLongerThanAPageIsBrokenInsideNotSkipped) {
    // A single word of 17 + 12000 characters, far longer than a page.
    const QString link = QStringLiteral("https://site.org/") + QString(12000, u'x');
    ASSERT_EQ(write({sms(QStringLiteral("before")), sms(link), sms(QStringLiteral("after"))}), 1);

    QString all = PdfInspection::text(pdf(0));
    // Exactly 12000 x's means the word was broken across pages without dropping or repeating any
    // part.
    EXPECT_EQ(all.count(u'x'), 12000);
    EXPECT_TRUE(all.contains(QStringLiteral("after")));
    EXPECT_FALSE(logText().contains(QStringLiteral("giving problems")));
    EXPECT_GE(PdfInspection::pageCount(pdf(0)), 3);
    // The word needs at least two pages of its own, so page 3 still continues it.
    EXPECT_TRUE(PdfInspection::text(pdf(0), 3).startsWith(kContinuation));
}

TEST_F(MixedPageFillerTest, PictureOfWhichLessThanHalfFitsMovesAfterTheContinuationHeader) {
    const QString picture = sandbox.root() + QStringLiteral("/tall.png");
    // The picture is 400 high, so half of it is 200 points.
    QImage tall(300, 400, QImage::Format_RGB32);
    tall.fill(Qt::darkGreen);
    ASSERT_TRUE(tall.save(picture));
    // Both picture records have empty bodies; the second points at a file that does not exist.
    Record pictureRecord = sms(QStringLiteral(""));
    pictureRecord.insert(QStringLiteral("attachment"), picture);
    Record missing = sms(QStringLiteral(""));
    missing.insert(QStringLiteral("attachment"), sandbox.root() + QStringLiteral("/gone.jpg"));

    // About 560 points of text leave less room than half of the 400-point picture.
    ASSERT_EQ(write({sms(numberedWords(500)), pictureRecord, missing}), 1);

    // The picture moves whole to page 2, leaving page 1 with no picture.
    ASSERT_EQ(PdfInspection::pageCount(pdf(0)), 2);
    EXPECT_EQ(picturePages(pdf(0)), QList<int>{2});
    const QStringList first = PdfInspection::lines(pdf(0), 1);
    // The picture record's header stays on page 1, next to last, while its picture moves on.
    EXPECT_TRUE(first.at(first.size() - 2).startsWith(QStringLiteral("RECEIVED")));
    const QStringList second = PdfInspection::lines(pdf(0), 2);
    ASSERT_GE(second.size(), 2);
    // On page 2 the picture follows the continuation line, and the missing-picture record starts
    // right after it.
    EXPECT_EQ(second.at(0), kContinuation);
    // The record whose picture cannot be loaded is drawn without it; its path is logged.
    EXPECT_TRUE(second.at(1).startsWith(QStringLiteral("RECEIVED")));
    EXPECT_TRUE(logText().contains(QStringLiteral("SEVERE:") + sandbox.root() +
                                   QStringLiteral("/gone.jpg")));
}

TEST_F(MixedPageFillerTest, RightToLeftAlignsBodiesRightAndHeadersLeft) {
    // Three cases: RTL "1", RTL "0", and no RTL key at all.
    for (const char* rtl : std::initializer_list<const char*>{"1", "0", nullptr}) {
        VelmoraPreferences::Dictionary preferences{
            {QStringLiteral("maxPages"), QStringLiteral("200")}};
        if (rtl) {
            preferences.insert(QStringLiteral("RTL"), QString::fromLatin1(rtl));
        }
        usePreferences(preferences);
        ASSERT_EQ(write({sms(QStringLiteral("short body"))}), 1);
        // Start values that fail the checks below if a word is never found.
        double headerLeft = 1000;
        double bodyLeft = 1000;
        double bodyRight = 0;
        for (const auto& word : PdfInspection::words(pdf(0))) {
            if (word.text == QLatin1String("RECEIVED")) {
                headerLeft = word.xMin;
            } else if (word.text == QLatin1String("short")) {
                bodyLeft = word.xMin;
            } else if (word.text == QLatin1String("body")) {
                bodyRight = word.xMax;
            }
        }
        // Only the value "1" aligns right; "0" and a missing key both stay left.
        const bool right = rtl && QLatin1String(rtl) == QLatin1String("1");
        SCOPED_TRACE(rtl ? rtl : "missing");
        // Headers stay at the left edge in all three cases.
        EXPECT_NEAR(headerLeft, 6, 2);
        if (right) {
            // A right-aligned body ends within 8 of 612 and starts past 400.
            EXPECT_NEAR(bodyRight, 612, 8);
            EXPECT_GT(bodyLeft, 400);
        } else {
            EXPECT_NEAR(bodyLeft, 6, 2);
        }
    }
}

TEST_F(MixedPageFillerTest, PageLimitBoundsEachFileAndNumbersPagesWithinIt) {
    // One record per page: a body a little taller than half a page.
    const QString pageOfText = QString(QStringLiteral("line\n")).repeated(28);
    struct Case {
        const char* maxPages;
        int records;
        QList<int> pages;
    } cases[] = {{"200", 500, {201, 201, 98}}, {"-1", 3, {1, 1, 1}}, {"2", 4, {3, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxPages);
        usePreferences({{QStringLiteral("maxPages"), QString::fromLatin1(c.maxPages)}});
        // Resets the renderer's file counter, which persists across write() calls within the test,
        // so each case counts only its own files.
        renderer.setGeneratedPDFs(0);
        std::deque<Record> records;
        for (int i = 0; i < c.records; ++i) {
            records.push_back(sms(pageOfText));
        }
        ASSERT_EQ(write(records), c.pages.size());
        EXPECT_EQ(renderer.generatedPDFs(), c.pages.size());
        for (int file = 0; file < c.pages.size(); ++file) {
            EXPECT_EQ(PdfInspection::pageCount(pdf(file)), c.pages.at(file)) << "file " << file;
        }
        const QStringList lastPage = PdfInspection::lines(pdf(0), c.pages.first());
        // The last page of file 0 is numbered with that file's page count, so numbering runs
        // within each file.
        EXPECT_EQ(lastPage.last(), QString::number(c.pages.first()));
    }
}

TEST_F(MixedPageFillerTest, BodyWhoseWordsFitWithSingleBlanksIsFinishedWithoutContinuation) {
    // Tabs measure wider than the single blanks of the rebuilt candidate.
    QStringList words;
    for (int i = 0; i < 120; ++i) {
        words << QStringLiteral("t%1").arg(i);
    }
    // 120 words separated by tabs instead of blanks.
    const QString tabbed = words.join(u'\t');
    const QFont font = renderer.bodyFont();
    // Heights at width 606 with tabs and with single blanks. More than 60 between them leaves a
    // range that one case can fall into.
    const double withTabs = TextLayout(tabbed, font, 606).size().height();
    const double withBlanks = TextLayout(u' ' + words.join(u' '), font, 606).size().height();
    ASSERT_GT(withTabs, withBlanks + 60);
    // A first block that leaves room between the two heights.
    const double room = (withTabs + withBlanks) / 2;
    // Filler line count chosen so that the space left after the first block falls at about that
    // midpoint.
    const int lines = static_cast<int>((752 - 40 - 2 * 17 - room) / 17);
    ASSERT_GT(lines, 0);
    const QString filler = QString(QStringLiteral("f\n")).repeated(lines);

    ASSERT_EQ(write({sms(filler), sms(tabbed), sms(QStringLiteral("next record"))}), 1);

    const QString all = PdfInspection::text(pdf(0));
    // The tabbed body must finish on page 1, judged by its single-blank rebuild, so no
    // continuation appears and the three records make three parts.
    EXPECT_FALSE(all.contains(kContinuation));
    EXPECT_TRUE(all.contains(QStringLiteral("t119")));
    EXPECT_TRUE(all.contains(QStringLiteral("next record")));
    EXPECT_EQ(renderer.tAlreadyWritten(), 3);
}

TEST_F(MixedPageFillerTest, LongBodiesLaidOutFromWindowsGiveTheSameFilesAsWholeOnes) {
    // Windows far smaller than a page, grown as needed, against bodies always laid out whole.
    const QString words = numberedWords(2500);
    QString paragraphs = words;
    for (qsizetype at = paragraphs.indexOf(u' ', 150); at > 0;
         at = paragraphs.indexOf(u' ', at + 170)) {
        // Newline roughly every 170 characters from position 150 on.
        paragraphs[at] = u'\n';
    }
    QString tabs = words;
    // For example, "w10 w11" becomes "w10\tw11": a tab follows each word ending in 0.
    tabs.replace(QStringLiteral("0 "), QStringLiteral("0\t"));
    Record subject = sms(QStringLiteral("short text"));
    // Here the long text is the subject, and the body is short.
    subject.insert(QStringLiteral("subject"), words);
    const struct {
        const char* name;
        std::deque<Record> records;
    } cases[] = {
        {"words on one line", {sms(words), sms(QStringLiteral("after"))}},
        {"paragraphs", {sms(paragraphs)}},
        {"tabs", {sms(tabs)}},
        {"word longer than a page",
         {sms(words.left(3000) + QString(9000, u'x') + words.mid(3000))}},
        {"characters no font has",
         {sms(QString(words).replace(QStringLiteral("w7 "), QStringLiteral("w7 \U0010FFFD ")))}},
        {"long subject", {subject}},
        {"right to left", {sms(QStringLiteral("\u0645\u0631\u062d\u0628\u0627 ").repeated(2000))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qint64 wholeChars = 0;
        // A first value of 1 << 30 means no body is ever windowed, giving the whole-body reference
        // files.
        const int files = write(c.records, std::pair<qsizetype, qsizetype>{1 << 30, 1}, &wholeChars);
        // At least three pages, so the continuation path runs more than once.
        ASSERT_GE(PdfInspection::pageCount(pdf(0)), 3);
        QList<QByteArray> whole;
        for (int n = 0; n < files; ++n) {
            whole << comparableBytes(n);
        }
        qint64 windowChars = 0;
        // Bodies over 1000 characters are laid out from a 500-character window of their start, and
        // must still give the same number of files.
        ASSERT_EQ(write(c.records, std::pair<qsizetype, qsizetype>{1000, 500}, &windowChars), files);
        // Different character totals show the windowed path was taken rather than the whole-body
        // one.
        EXPECT_NE(windowChars, wholeChars); // windows were used
        for (int n = 0; n < files; ++n) {
            // Byte equality after dates and IDs are blanked out means windows change nothing
            // drawn.
            EXPECT_TRUE(comparableBytes(n) == whole.at(n)) << "file " << n;
        }
    }
}

TEST_F(MixedPageFillerTest, OneHugeMessageIsLaidOutInTimeLinearInItsLength) {
    // Drawing each page from the whole rest of the text lays out about pages * length / 2
    // characters; windows keep it a small multiple of the length.
    const QString text = numberedWords(120000);
    qint64 laidOut = 0;
    const int files = write({sms(text)}, std::nullopt, &laidOut);
    ASSERT_GE(files, 1);
    // The message must be split into at least 100 parts.
    EXPECT_GE(renderer.tAlreadyWritten(), 100);
    // With 100 parts, laying out the whole rest each time would cost about 100 × 848894 / 2 ≈ 42
    // million characters. The bound allows 16 × 848894 ≈ 13.6 million.
    EXPECT_LT(laidOut, 16 * text.size());
}
