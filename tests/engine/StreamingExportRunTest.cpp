/*
 * Drives StreamingExportRun against fixture message databases with scripted canvases that turn
 * every draw call into a text line and answer with fixed y positions. The tests then compare those
 * lines, the renderer's counters and, for look-ahead, the bytes the run appends to the log.
 * ScriptedCanvas returns y + 10 after text and y + 100 after a picture, except at scripted points:
 * listed text calls answer 40 and the first picture answers -1. PictureRecordingCanvas adds a log
 * line per text and a size-and-hash line per picture. A run with look-ahead must therefore match a
 * run without it call for call and log byte for byte.
 */
#include "engine/StreamingExportRun.h"

#include "engine/MessagePdfRenderer.h"
#include "platform/foundation/FileManager.h"
#include "support/VelmoraPreferences.h"
#include "tests/engine/MessageDbTestSupport.h"

#include <QFileInfo>

namespace {

// Records the run's calls on its canvas and answers from a script.
class ScriptedCanvas : public ExportCanvas {
public:
    // Each call is recorded as "text <flag> [<dateAndAddress>] <name> <text> @<y>". The subject
    // and MMS arguments are not recorded, so the expected lists never check them.
    float drawText(const QString& text, const QString& dateAndAddress, const QString& flag,
                   const QString& name, const QString&, bool, float y) override {
        calls << QStringLiteral("text %1 [%2] %3 %4 @%5")
                     .arg(flag, dateAndAddress, name, text)
                     .arg(double(y));
        ++texts;
        // texts counts from 1, so newPageAtText = {2} makes the second text call answer 40 instead
        // of y + 10. In the first test, that answer makes the run draw the same block again at 40.
        if (newPageAtText.contains(texts)) {
            return 40.0f;
        }
        return y + 10.0f;
    }
    float drawImage(const QImage& image, float y) override {
        calls << QStringLiteral("image %1 @%2").arg(image.isNull() ? 0 : 1).arg(double(y));
        ++images;
        // Only the first picture of a run gets -1; each later call, including the retry of that
        // same picture, advances y by 100.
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

    // Every call in the order it was made, as the tests compare it; page number and border lines
    // would also land here if the run drew them through this canvas.
    QStringList calls;
    // 1-based indexes of the text calls that answer 40.
    QList<int> newPageAtText;
    int texts = 0;
    int images = 0;
};

} // namespace

TEST(StreamingExportRun, RetriesABlockAtTheTopAfterANewPageAndMovesAPictureThatDoesNotFit) {
    MessageDbFixture fixture(QStringLiteral("6.1"), QStringLiteral("sms6.sql"));
    ASSERT_TRUE(fixture.built);
    // Points the shared preferences at a file inside the fixture's sandbox and empties them, so
    // values stored by earlier runs do not reach this export.
    auto* store = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
    FileManager::createDirectory(VelmoraLogger::docsPath());
    store->setFilePath(fixture.sandbox->root() + QStringLiteral("/preferences.plist"));
    store->setPreferences(VelmoraPreferences::Dictionary{});

    MessagePdfRenderer renderer;
    MessageDatabaseReader reader;
    ScriptedCanvas canvas;
    canvas.newPageAtText = {2}; // the first message block does not fit
    StreamingExportRun::Request request;
    request.gids = {{QStringLiteral("1")}};
    request.options.exportImages = true;
    request.databasePath = fixture.dbPath;
    ASSERT_TRUE(StreamingExportRun(renderer, reader, canvas).run(request));

    // The first page's number and frame are drawn as the renderer opens the first file.
    const QStringList expected{
        QStringLiteral("text -1 [] Name of +15551230001 === CONVERSATION WITH Name of "
                       "+15551230001 (+15551230001) === @40"),
        QStringLiteral("text 2 [2013-09-04 15:06:40] Name of +15551230001 SMS received @50"),
        QStringLiteral("text 2 [2013-09-04 15:06:40] Name of +15551230001 SMS received @40"),
        QStringLiteral("text 3 [2013-09-04 15:08:20] Name of +15551230001 SMS sent @50"),
        QStringLiteral("text 2 [2013-09-04 15:10:00] Name of +15551230001  @60"),
        QStringLiteral("text 2 [2013-09-04 15:11:40] Name of +15551230001 Picture message @70"),
        QStringLiteral("image 1 @80"),
        QStringLiteral("new page"),
        QStringLiteral("image 1 @40"),
        QStringLiteral("text 3 [2013-09-04 15:15:00] Name of +15551230001 Read and sent @140"),
        QStringLiteral("text 2 [2013-09-04 15:16:40] Name of +15551230001 Attachment without "
                       "subject @150"),
        QStringLiteral("image 1 @160"),
    };
    // Traced: the header at 40 returns 50; the first message at 50 is the second text call and
    // answers 40, so it is drawn again at 40 with no new-page call between. y then steps by 10 up
    // to 80, where the first picture answers -1; the run calls beginNewPage, draws the picture at
    // 40, and 40 + 100 = 140 places the next message.
    EXPECT_EQ(canvas.calls, expected);
    // Six distinct message blocks appear in the expected lines, matching the extraction counter.
    EXPECT_EQ(renderer.extractionCounter(), 6);
    EXPECT_EQ(renderer.totalMessages(), 8);
    EXPECT_EQ(renderer.generatedPDFs(), 1);
    // The page counter stays at 1 even though beginNewPage was called for the picture.
    EXPECT_EQ(renderer.currentPage(), 1);
}

// A missing database makes run() return false before any canvas call or PDF, yet the reader still
// logs that it tried to open it.
TEST(StreamingExportRun, MissingDatabaseBeginsNoFile) {
    TestSandbox sandbox(QStringLiteral("6.1"));
    MessagePdfRenderer renderer;
    MessageDatabaseReader reader;
    ScriptedCanvas canvas;
    StreamingExportRun::Request request;
    request.gids = {{QStringLiteral("1")}};
    request.databasePath = sandbox.root() + QStringLiteral("/missing.db");
    EXPECT_FALSE(StreamingExportRun(renderer, reader, canvas).run(request));
    EXPECT_TRUE(canvas.calls.isEmpty());
    EXPECT_EQ(renderer.generatedPDFs(), 0);
    EXPECT_TRUE(MessageDbFixture::logLines().contains(QStringLiteral("Opening SMS DB")));
}

namespace {

// Also records what each picture decoded to, so a picture decoded elsewhere must match.
class PictureRecordingCanvas : public ScriptedCanvas {
public:
    // Logs like a screen might, so a held-back entry written on the wrong side of it shows.
    float drawText(const QString& text, const QString& dateAndAddress, const QString& flag,
                   const QString& name, const QString& subject, bool mms, float y) override {
        // Logged before delegating, so the line marks the moment the run draws the block; a row
        // drawn from the queue must log at the same place relative to the reader's own lines.
        VelmoraLogger::log(QStringLiteral("drawing ") + text, Severity::Dev);
        return ScriptedCanvas::drawText(text, dateAndAddress, flag, name, subject, mms, y);
    }
    // Records the size and a hash of the pixel bytes before the base class records the image line,
    // so two runs match only if each picture decoded to the same pixels.
    float drawImage(const QImage& image, float y) override {
        calls << QStringLiteral("decoded %1x%2 %3")
                     .arg(image.width())
                     .arg(image.height())
                     .arg(qHash(QByteArrayView(image.constBits(), image.sizeInBytes())));
        return ScriptedCanvas::drawImage(image, y);
    }
};

// What one run leaves behind: its canvas lines, the log bytes written after the marker, and the
// extraction counter.
struct LookAheadOutcome {
    QStringList calls;
    QByteArray log;
    qint64 counter = 0;
};

// Builds a fresh fixture on each call, so each run reads an unchanged database and has its own log
// tail; a lookAhead of 0 gives the draw-at-once baseline.
LookAheadOutcome exportWithLookAhead(const QString& version, const QString& sql,
                                     const QList<QStringList>& gids,
                                     const QList<QStringList>& guids, int lookAhead) {
    MessageDbFixture fixture(version, sql);
    EXPECT_TRUE(fixture.built);
    auto* store = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
    FileManager::createDirectory(VelmoraLogger::docsPath());
    store->setFilePath(fixture.sandbox->root() + QStringLiteral("/preferences.plist"));
    store->setPreferences(VelmoraPreferences::Dictionary{});
    // The marker is logged before the size is taken, so everything read back from logStart was
    // written by the run, not by the fixture's setup.
    VelmoraLogger::log(QStringLiteral("before the run"), Severity::Info);
    const qint64 logStart = QFileInfo(VelmoraLogger::logFilePath()).size();

    MessagePdfRenderer renderer;
    MessageDatabaseReader reader;
    PictureRecordingCanvas canvas;
    // The third text call answers 40, so every run retries one block, and the queued runs must
    // retry it the same way.
    canvas.newPageAtText = {3};
    StreamingExportRun::Request request;
    request.gids = gids;
    request.guids = guids;
    request.options.exportImages = true;
    request.databasePath = fixture.dbPath;
    StreamingExportRun run(renderer, reader, canvas);
    run.setLookAhead(lookAhead);
    EXPECT_TRUE(run.run(request));

    QFile log(VelmoraLogger::logFilePath());
    EXPECT_TRUE(log.open(QIODevice::ReadOnly));
    // Reads from the offset taken before the run to the end of the file.
    log.seek(logStart);
    return {canvas.calls, log.readAll(), renderer.extractionCounter()};
}

} // namespace

// Rows drawn from a queue, with their pictures decoded on another thread, must draw and log
// exactly as rows drawn the moment they are read: SMS rows log their picture lookup before the
// block, iMessage rows after it, and the reader's conversation lines sit between the rows.
TEST(StreamingExportRun, LookAheadDrawsAndLogsAsDrawingAtOnce) {
    struct Case {
        const char* version;
        const char* sql;
        QList<QStringList> gids;
        QList<QStringList> guids;
        const char* earlier;
        const char* later;
    };
    const Case cases[] = {
        {"6.1",
         "sms6.sql",
         {{QStringLiteral("1")}},
         {{QStringLiteral("2")}, {QStringLiteral("3")}},
         "\nDEV:drawing iMessage in\n",
         "\nDEV:image/png\n"},
        {"5.1.1",
         "sms5.sql",
         {{QStringLiteral("5")}, {QStringLiteral("6")}},
         {{QStringLiteral("anna@example.com")}},
         "\nDEV:IT's MMS!\n",
         "\nDEV:drawing Hello group\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto atOnce = exportWithLookAhead(QString::fromLatin1(c.version),
                                                QString::fromLatin1(c.sql), c.gids, c.guids, 0);
        // The baseline must decode at least two pictures for the queued runs to have decoding
        // whose order could differ.
        ASSERT_GT(atOnce.calls.filter(QStringLiteral("decoded")).size(), 1);
        ASSERT_GT(atOnce.log.size(), 0);
        // Where the reader's picture lookup logs, relative to the row's block.
        const qsizetype earlier = atOnce.log.indexOf(c.earlier);
        // Checked on its own because indexOf returns -1 when the line is missing, and any found
        // later line would then pass the next check.
        EXPECT_GE(earlier, 0);
        EXPECT_GT(atOnce.log.indexOf(c.later), earlier);
        // Two rows ahead fills the queue while reading; many rows ahead queues everything.
        for (const int lookAhead : {1, 2, 32}) {
            SCOPED_TRACE(lookAhead);
            const auto queued =
                exportWithLookAhead(QString::fromLatin1(c.version), QString::fromLatin1(c.sql),
                                    c.gids, c.guids, lookAhead);
            // Calls, log bytes and counter must all be identical; the log comparison catches a
            // picture lookup or a drawing line written on the wrong side of another.
            EXPECT_EQ(queued.calls, atOnce.calls);
            EXPECT_EQ(queued.log, atOnce.log);
            EXPECT_EQ(queued.counter, atOnce.counter);
        }
    }
}
