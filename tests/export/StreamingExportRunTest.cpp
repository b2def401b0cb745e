/*
 * Runs StreamingExportRun against a fixture database with a canvas that logs every drawing call,
 * then compares the log with the expected sequence. The canvas decides the page breaks. drawText
 * returns 40, the top of a fresh page, on the text calls listed in newPageAtText. drawImage
 * reports that the first picture does not fit. The second test checks that an unopenable database
 * fails before anything is drawn.
 */
#include "export/StreamingExportRun.h"

#include "export/MessagePdfRenderer.h"
#include "platform/foundation/FileManager.h"
#include "support/VelmoraPreferences.h"
#include "tests/export/MessageDbTestSupport.h"

namespace {

// Records the run's calls on the screen's drawing operations and answers from a script.
class ScriptedCanvas : public StreamingExportRun::Canvas {
public:
    float drawText(const QString& text, const QString& dateAndAddress, const QString& flag,
                   const QString& name, const QString&, bool, float y) override {
        // Every call is logged as flag, date and address, name, body and the y it was asked to
        // draw at.
        calls << QStringLiteral("text %1 [%2] %3 %4 @%5")
                     .arg(flag, dateAndAddress, name, text)
                     .arg(double(y));
        ++texts;
        // The count is taken after incrementing, so {2} means the second text call; returning 40
        // tells the run a new page was begun.
        if (newPageAtText.contains(texts)) {
            return 40.0f;
        }
        // Otherwise each block advances by 10, giving the @40, @50, @60 steps in the expected
        // list.
        return y + 10.0f;
    }
    float drawImage(const QImage& image, float y) override {
        calls << QStringLiteral("image %1 @%2").arg(image.isNull() ? 0 : 1).arg(double(y));
        ++images;
        // Only the first picture gets -1; later ones advance by 100, e.g. the moved picture at 40
        // lets the next text start at 140.
        if (images == 1) {
            return -1.0f; // less than half of the first picture fits
        }
        return y + 100.0f;
    }
    void beginNewPage() override { calls << QStringLiteral("new page"); }
    void drawPageNumber(qint64 pageNumber) override {
        calls << QStringLiteral("page number %1").arg(pageNumber);
    }
    void drawBorder() override { calls << QStringLiteral("border"); }
    QString getName(const QString& address) override {
        return QStringLiteral("Name of %1").arg(address);
    }

    QStringList calls;
    QList<int> newPageAtText;
    int texts = 0;
    int images = 0;
};

} // namespace

TEST(StreamingExportRun, RetriesABlockAtTheTopAfterANewPageAndMovesAPictureThatDoesNotFit) {
    MessageDbFixture fixture(QStringLiteral("6.1"), QStringLiteral("sms6.sql"));
    ASSERT_TRUE(fixture.built);
    auto* store = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
    FileManager::createDirectory(VelmoraLogger::docsPath());
    store->setFilePath(fixture.sandbox->root() + QStringLiteral("/preferences.plist"));
    store->setPreferences(VelmoraPreferences::Dictionary{});

    MessagePdfRenderer renderer;
    MessageDatabaseReader reader;
    ScriptedCanvas canvas;
    // Text call 2 is the first message after the conversation header, so that message appears
    // twice: at 50, then retried at 40.
    canvas.newPageAtText = {2}; // the first message block does not fit
    StreamingExportRun::Request request;
    request.gids = {{QStringLiteral("1")}};
    request.options.exportImages = true;
    request.databasePath = fixture.dbPath;
    ASSERT_TRUE(StreamingExportRun(renderer, reader, canvas).run(request));

    const QStringList expected{
        QStringLiteral("page number 1"),
        QStringLiteral("border"),
        QStringLiteral("text -1 [] Name of +15551230001 === CONVERSATION WITH Name of "
                       "+15551230001 (+15551230001) === @40"),
        QStringLiteral("text 2 [2013-09-04 15:06:40] Name of +15551230001 SMS received @50"),
        QStringLiteral("text 2 [2013-09-04 15:06:40] Name of +15551230001 SMS received @40"),
        QStringLiteral("text 3 [2013-09-04 15:08:20] Name of +15551230001 SMS sent @50"),
        QStringLiteral("text 3 [2013-09-04 15:10:00] Name of +15551230001  @60"),
        QStringLiteral("text 2 [2013-09-04 15:11:40] Name of +15551230001 Picture message @70"),
        QStringLiteral("image 1 @80"),
        QStringLiteral("new page"),
        QStringLiteral("image 1 @40"),
        QStringLiteral("text 3 [2013-09-04 15:15:00] Name of +15551230001 Read and sent @140"),
        QStringLiteral("text 2 [2013-09-04 15:16:40] Name of +15551230001 Attachment without "
                       "subject @150"),
        QStringLiteral("image 1 @160"),
    };
    EXPECT_EQ(canvas.calls, expected);
    // The renderer's counters are read after the run: six messages extracted, eight counted in
    // total, one PDF, current page 1.
    EXPECT_EQ(renderer.extractionCounter(), 6);
    EXPECT_EQ(renderer.totalMessages(), 8);
    EXPECT_EQ(renderer.generatedPDFs(), 1);
    EXPECT_EQ(renderer.currentPage(), 1);
}

TEST(StreamingExportRun, MissingDatabaseBeginsNoFile) {
    TestSandbox sandbox(QStringLiteral("6.1"));
    MessagePdfRenderer renderer;
    MessageDatabaseReader reader;
    ScriptedCanvas canvas;
    StreamingExportRun::Request request;
    request.gids = {{QStringLiteral("1")}};
    request.databasePath = sandbox.root() + QStringLiteral("/missing.db");
    // run returns false, and the empty log shows that no page number, border or text was drawn.
    EXPECT_FALSE(StreamingExportRun(renderer, reader, canvas).run(request));
    EXPECT_TRUE(canvas.calls.isEmpty());
    EXPECT_EQ(renderer.generatedPDFs(), 0);
    // The log still records the attempt to open the database.
    EXPECT_TRUE(MessageDbFixture::logLines().contains(QStringLiteral("Opening SMS DB")));
}
