/*
 * Drives the export screen end to end through its fixture: a device is seeded for one schema
 * generation with preferences, a screen is presented with chosen id groups, Generate is run, and
 * the PDFs, zip, sheets, alerts and screen members it leaves behind are inspected. A parameterised
 * suite checks the drawn text and picture count for each schema generation. The remaining tests
 * cover layout, file cleanup, page limits and zip identity, locked input during a run, failure
 * alerts, damaged databases, sheet placement and date ranges. useDevice comes before present, and
 * present before generate; loops that repeat a setup call TearDown at the end of each pass.
 */
#include "engine/ZipArchiveWriter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/ReadOnlyTree.h"
#include "tests/export/ExportScreenFixture.h"

#include <minizip/unzip.h>
#include <unistd.h>

namespace {
// Lists the entry names of the zip at path in archive order, for comparison with an expected file
// list. An archive with no entries gives an empty list. An archive that cannot be opened gives a
// single "<no zip>" marker, so a missing zip fails the comparison instead of matching an empty
// expectation.
QStringList zipEntryNames(const QString& path) {
    QStringList names;
    QFile file(path);
    // The short-circuit applies only when the file opens, is exactly 22 bytes long and starts with
    // the zip end-record signature. Every other file goes on to the reader below.
    if (file.open(QIODevice::ReadOnly) && file.size() == 22 &&
        file.read(4) == QByteArrayLiteral("PK\x05\x06")) {
        return {}; // an archive without entries, which the reader refuses to open
    }
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (zip == nullptr) {
        return {QStringLiteral("<no zip>")};
    }
    // Walks the entries until moving to the next one no longer returns UNZ_OK, which happens at
    // the end of the list or on an error.
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[256];
        unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0);
        names << QString::fromUtf8(name);
    }
    // The handle is closed before returning, so the archive is not held open while the test goes
    // on.
    unzClose(zip);
    return names;
}

// Shorthand that turns a UTF-8 literal into a QString. The tests use it for every literal they
// compare against.
QString s(const char* text) {
    return QString::fromUtf8(text);
}
// One schema generation: the version and SQL seed passed to useDevice, the id groups passed to
// present, the PDF text expected in order, and the picture count.
struct ScreenExportCase {
    const char* version;
    const char* sql;
    // Each inner list is one group handed to present in the gids slot; guids below fills the other
    // slot in the same way.
    QList<QStringList> gids;
    QList<QStringList> guids;
    QStringList lines; // the PDF's text, the page number last
    // The number of images PdfInspection::imageCount must find in the single exported PDF.
    int pictures;
};

// GoogleTest uses this to print a parameter. Printing only the version keeps failure output short
// instead of dumping every expected line.
void PrintTo(const ScreenExportCase& c, std::ostream* os) {
    *os << c.version;
}
} // namespace

// Adds the parameter interface to the fixture; all behaviour comes from ExportScreenFixture.
class ExportScreenGenerations : public ExportScreenFixture,
                                public ::testing::WithParamInterface<ScreenExportCase> {};

TEST_P(ExportScreenGenerations, FixtureExportDrawsSeparatorsBlocksAndPicturesInOrder) {
    const ScreenExportCase& c = GetParam();
    // exportImages "1" makes pictures get drawn. zipCompress "0" writes no message.zip, which is
    // why exportedFiles holds only the PDF.
    useDevice(s(c.version), s(c.sql), {{s("exportImages"), s("1")}, {s("zipCompress"), s("0")}});
    present(c.gids, c.guids);
    ASSERT_TRUE(generate());

    // The whole list is compared, so the order of separators, headers and bodies counts, down to
    // the final page number "1".
    EXPECT_EQ(PdfInspection::lines(pdf(0)), c.lines);
    EXPECT_EQ(PdfInspection::pageCount(pdf(0)), 1);
    EXPECT_EQ(PdfInspection::imageCount(pdf(0)), c.pictures);
    EXPECT_EQ(exportedFiles(), QStringList{s("message-0.pdf")});
    EXPECT_EQ(screen->generatedPDFs(), 1);
    // Compress off: the report text ends empty.
    ASSERT_TRUE(waitUntil([&] { return screen->reportLabelView()->text().isEmpty(); }));
    // After the run, the delivery sheet whose title is built from the extraction counter must be
    // on screen.
    EXPECT_NE(UserInput::visibleActionSheet(sheetTitle(screen->extractionCounter())), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    AllGenerations, ExportScreenGenerations,
    ::testing::Values(
        // Generation 4: old schema, no iMessage at all; two groups read as one conversation.
        ScreenExportCase{"4.3",
                         "sms4.sql",
                         {{s("7"), s("9")}, {s("11")}},
                         {{s("anna@example.com")}},
                         {s("=== CONVERSATION WITH 15551230001 (+15551230001) ==="),
                          s("RECEIVED 2011-03-13 07:06:40 FROM:15551230001 - SMS"),
                          s("Hello from group seven"),
                          s("RECEIVED 2011-03-13 07:07:30 FROM:15551230001 - SMS"),
                          s("Group nine, in between"),
                          s("SENT 2011-03-13 07:08:20 TO:15551230001 - SMS"),
                          s("Reply in seven"),
                          s("SENT 2011-03-13 07:08:21 TO:15551230001 - SMS"),
                          s("Just outside the range"),
                          s("SENT 2011-03-13 07:10:00 TO:15551230001 - MMS"),
                          s("MMS body"),
                          s("Part text"),
                          s("RECEIVED 2011-03-14 08:06:40 FROM:15551230001 - SMS"),
                          s("RECEIVED 2011-03-14 10:53:20 FROM:15551230001 - MMS"),
                          s("Holiday"),
                          s("Photo without parts"),
                          s("RECEIVED 2011-03-14 10:55:00 FROM:15551230001 - MMS"),
                          s("Broken part text"),
                          s("RECEIVED 2011-03-14 10:56:40 FROM:15551230001 - MMS"),
                          s("Unknown part type"),
                          s("=== CONVERSATION WITH 15551230002 (+15551230002) ==="),
                          s("RECEIVED 2011-03-15 14:40:00 FROM:15551230002 - SMS"),
                          s("Group chat hello"),
                          s("RECEIVED 2011-03-15 14:41:00 FROM:15551230003 - SMS"),
                          s("Group chat reply"),
                          s("SENT 2011-03-15 14:42:00 TO:15551230002 - SMS"),
                          s("Sent to the group"),
                          s("1")},
                         2},
        // Generation 5: SMS conversations first, then the iMessage one.
        ScreenExportCase{"5.1",
                         "sms5.sql",
                         {{s("5")}, {s("6")}},
                         {{s("anna@example.com")}},
                         {s("=== CONVERSATION WITH +447700900123 (+447700900123) ==="),
                          s("RECEIVED 2011-03-13 07:06:40 FROM:+447700900123 - SMS"),
                          s("Are you coming tonight?"),
                          s("SENT 2011-03-13 07:11:40 TO:+447700900123 - SMS"),
                          s("Yes, at eight"),
                          s("RECEIVED 2011-03-13 07:16:40 FROM:+447700900123 - SMS"),
                          s("Great, see you"),
                          s("=== CONVERSATION WITH +393471234567 (+393471234567) ==="),
                          s("RECEIVED 2011-03-13 07:23:20 FROM:+393471234567 - SMS"),
                          s("Ciao a tutti!"),
                          s("SENT 2011-03-13 07:24:20 TO:+447700900123 - MMS"),
                          s("Party"),
                          s("Hello group"),
                          s("See the photo"),
                          s("=== CONVERSATION WITH anna@example.com (anna@example.com) ==="),
                          s("RECEIVED 2011-03-05 06:40:00 FROM:anna@example.com - iMessage"),
                          s("Before the range"),
                          s("SENT 2011-03-16 20:26:40 TO:anna@example.com - iMessage"),
                          s("Two attachments"),
                          s("RECEIVED 2011-03-16 20:28:40 FROM:anna@example.com - iMessage"),
                          s("Damaged list"),
                          s("RECEIVED 2011-03-16 20:29:40 FROM:anna@example.com - iMessage"),
                          s("Mutable list"),
                          s("SENT 2011-03-16 20:30:40 TO:anna@example.com - iMessage"),
                          s("Escaping path"),
                          s("RECEIVED 2011-03-16 20:31:40 FROM:anna@example.com - iMessage"),
                          s("A lone string"),
                          s("1")},
                         2},
        // Generation 6: a conversation with no accepted row (handle 50) has no separator.
        ScreenExportCase{"6.1",
                         "sms6.sql",
                         {{s("1")}, {s("4"), s("5")}, {s("50")}},
                         {{s("2")}, {s("3")}},
                         {s("=== CONVERSATION WITH +15551230001 (+15551230001) ==="),
                          s("RECEIVED 2013-09-04 15:06:40 FROM:+15551230001 - SMS"),
                          s("SMS received"),
                          s("SENT 2013-09-04 15:08:20 TO:+15551230001 - SMS"),
                          s("SMS sent"),
                          s("RECEIVED 2013-09-04 15:10:00 FROM:+15551230001 - SMS"),
                          s("RECEIVED 2013-09-04 15:11:40 FROM:+15551230001 - MMS"),
                          s("Photos"),
                          s("Picture message"),
                          s("SENT 2013-09-04 15:15:00 TO:+15551230001 - SMS"),
                          s("Read and sent"),
                          s("RECEIVED 2013-09-04 15:16:40 FROM:+15551230001 - SMS"),
                          s("Attachment without subject"),
                          s("=== CONVERSATION WITH +15551230002 (+15551230002) ==="),
                          s("RECEIVED 2013-09-04 15:56:40 FROM:+15551230002 - SMS"),
                          s("Group chat hello"),
                          s("RECEIVED 2013-09-04 15:57:40 FROM:+15551230002 - SMS"),
                          s("Group chat reply"),
                          s("=== CONVERSATION WITH +15551230001 (+15551230001) ==="),
                          s("RECEIVED 2013-09-04 15:23:20 FROM:+15551230001 - iMessage"),
                          s("iMessage in"),
                          s("SENT 2013-09-04 15:25:00 TO:+15551230001 - iMessage"),
                          s("iMessage out"),
                          s("RECEIVED 2013-09-04 15:26:40 FROM:+15551230001 - iMessage"),
                          s("iMessage unmarked"),
                          s("=== CONVERSATION WITH anna@example.com (anna@example.com) ==="),
                          s("RECEIVED 2013-09-04 15:40:00 FROM:anna@example.com - iMessage"),
                          s("First to Anna, unmarked"),
                          s("1")},
                         3},
        ScreenExportCase{
            "7.1",
            "sms7.sql",
            {{s("1")}},
            {{s("2")}},
            {s("=== CONVERSATION WITH 447700900123 (+447700900123) ==="),
             s("RECEIVED 2014-04-24 02:40:00 FROM:447700900123 - SMS"), s("Text from the SMS side"),
             s("SENT 2014-04-24 02:41:00 TO:447700900123 - SMS"), s("Answer by SMS"),
             s("RECEIVED 2024-10-07 13:22:00 FROM:447700900123 - MMS"), s("Pic"), s("Photo by MMS"),
             s("=== CONVERSATION WITH 447700900123 (+447700900123) ==="),
             s("RECEIVED 2024-10-07 13:23:00 FROM:447700900123 - iMessage"), s("Blue bubble in"),
             s("SENT 2024-10-07 13:24:00 TO:447700900123 - iMessage"), s("Blue bubble out"),
             s("1")},
            2},
        ScreenExportCase{
            "8.1",
            "sms8.sql",
            {{s("1")}},
            {{s("2")}},
            {s("=== CONVERSATION WITH 447700900123 (+447700900123) ==="),
             s("RECEIVED 2014-12-11 14:13:20 FROM:447700900123 - SMS"), s("Text from the SMS side"),
             s("SENT 2014-12-11 14:14:20 TO:447700900123 - SMS"), s("Answer by SMS"),
             s("RECEIVED 2027-12-08 23:08:40 FROM:447700900123 - MMS"), s("Pic"), s("Photo by MMS"),
             s("=== CONVERSATION WITH 447700900123 (+447700900123) ==="),
             s("RECEIVED 2027-12-08 23:09:40 FROM:447700900123 - iMessage"), s("Blue bubble in"),
             s("SENT 2027-12-08 23:10:40 TO:447700900123 - iMessage"), s("Blue bubble out"),
             s("1")},
            2}),
    [](const ::testing::TestParamInfo<ScreenExportCase>& info) {
        // Builds the test name from "Generation" plus the first character of the version; for
        // example, "6.1" gives "Generation6".
        return std::string("Generation") + info.param.version[0];
    });

TEST_F(ExportScreenFixture, ExportImagesOffDrawsNoPicture) {
    // With exportImages "0", no picture is drawn, and the log never reports finding the attachment
    // image, so the attachment is not even looked up.
    useDevice(s("6.1"), s("sms6.sql"), {{s("exportImages"), s("0")}});
    // The nested braces build one gid group {"1"} and one guid group {"2"}.
    present({{{s("1")}}}, {{{s("2")}}});
    ASSERT_TRUE(generate());
    EXPECT_EQ(PdfInspection::imageCount(pdf(0)), 0);
    EXPECT_FALSE(
        logHas(s("DEV:Found image /var/mobile/Library/SMS/Attachments/0d/13/A-4/IMG_0201.png")));
}

TEST_F(ExportScreenFixture, LayoutAndOptionRowsFollowThePreferences) {
    useDevice(s("6.1"), s("sms6.sql"), {{s("exportImages"), s("1")}, {s("zipCompress"), s("0")}});
    // Passing nullopt for both selections leaves the screen's gids and guids empty, as the next
    // two checks confirm.
    present(std::nullopt, std::nullopt);
    EXPECT_TRUE(screen->gids().isEmpty());
    EXPECT_TRUE(screen->guids().isEmpty());

    // Laid out in the application frame (320 x 460) when the view was built.
    EXPECT_EQ(screen->reportLabelView()->frame(), QRectF(20, 320, 220, 40));
    EXPECT_EQ(screen->titleBarView()->frame(), QRectF(0, 20, 320, 44));
    EXPECT_EQ(screen->titleBarView()->topItem()->title(), tr("MTITLE"));
    EXPECT_EQ(screen->titleBarView()->tintColor(), Color(0.0, 0.3, 0.8, 0.5));
    EXPECT_EQ(screen->titleBarView()->topItem()->leftBarButtonItem()->title(), tr("Cancel"));
    EXPECT_EQ(screen->progressBarView()->frame(), QRectF(20, 420, 280, 20));
    EXPECT_EQ(screen->generateButton()->frame(), QRectF(20, 370, 280, 40));
    EXPECT_EQ(screen->generateButton()->titleForState(ControlState::Normal), tr("Generate"));
    EXPECT_EQ(screen->spinnerView()->frame(), QRectF(270, 320, 40, 40));
    EXPECT_FALSE(screen->spinnerView()->isAnimating());
    EXPECT_EQ(screen->optionsTable()->frame(), QRectF(5, 64, 310, 270));
    EXPECT_EQ(screen->optionsTable()->style(), TableViewStyle::Grouped);
    EXPECT_FALSE(screen->optionsTable()->isScrollEnabled());
    EXPECT_EQ(screen->size(), 14.0f);

    TableView& table = *screen->optionsTable();
    // The options section has five rows, matched one by one against the table below.
    EXPECT_EQ(table.numberOfRowsInSection(0), 5);
    EXPECT_EQ(table.headerTitleForSection(0), tr("Options"));
    // Expected content of each row: the title key passed through tr, the subtitle, and the switch
    // shown as accessory. A null accessory means the row shows a disclosure indicator instead.
    const struct {
        const char* title;
        QString subtitle;
        Switch* accessory;
    } rows[] = {{"MMBT", tr("MMBTS"), screen->mixChronologicallySwitch()},
                {"STI", tr("STIS"), nullptr},
                {"Export images", tr("Export imagesS"), screen->exportImagesSwitch()},
                {"CompressPDFs", tr("CompressPDFsS"), screen->zipCompressSwitch()},
                {"Other options", QString(), nullptr}};
    for (int row = 0; row < 5; ++row) {
        auto cell = table.cellForRowAtIndexPath(IndexPath(0, row));
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->reuseIdentifier(), s("ExportOptionsCell"));
        EXPECT_EQ(cell->textLabel()->text(), tr(rows[row].title)) << row;
        EXPECT_EQ(cell->detailTextLabel()->text(), rows[row].subtitle) << row;
        // Compared by pointer, so the cell must carry the screen's own switch object.
        EXPECT_EQ(cell->accessoryView().get(), static_cast<View*>(rows[row].accessory)) << row;
        if (rows[row].accessory == nullptr) {
            EXPECT_EQ(cell->accessoryType(), TableViewCellAccessoryType::DisclosureIndicator);
        }
    }
    // Switch states come from the preferences given to useDevice: exportImages "1" is on,
    // zipCompress "0" is off, and the mix switch, which has no entry, is off.
    EXPECT_FALSE(screen->mixChronologicallySwitch()->isOn());
    EXPECT_TRUE(screen->exportImagesSwitch()->isOn());
    EXPECT_FALSE(screen->zipCompressSwitch()->isOn());

    // Rows without a screen behind them open nothing.
    for (int row : {0, 2, 3}) {
        // Rows 0, 2 and 3 hold switches. Selecting one clears the selection at once and presents
        // nothing. Rows 1 and 4, which have disclosure indicators, are not tapped here.
        ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, row)));
        EXPECT_FALSE(table.indexPathForSelectedRow().has_value());
        EXPECT_EQ(screen->presentedViewController(), nullptr);
    }
    // Portrait is accepted and LandscapeLeft is refused.
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));
    EXPECT_FALSE(
        screen->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));

    // Cancel closes a screen that is not generating.
    ASSERT_TRUE(UserInput::tapBarButton(*screen->titleBarView()->topItem()->leftBarButtonItem()));
    // Dismissal is polled for rather than checked at once.
    EXPECT_TRUE(waitUntil([&] { return root->presentedViewController() == nullptr; }));
}

TEST_F(ExportScreenFixture, NewScreenDeletesOldExportsAndGenerateDeletesOnlyPdfs) {
    useDevice(s("6.1"), s("sms6.sql"), {{s("exportImages"), s("1")}, {s("zipCompress"), s("0")}});
    // Five empty files are created. The pairs differ only in the case of the extension, so the
    // checks below show which names cleanup matches.
    for (const char* name : {"old-0.pdf", "old.zip", "KEEP.PDF", "keep.ZIP", "notes.txt"}) {
        QFile file(docs + u'/' + s(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Presenting removes old-0.pdf and old.zip but keeps KEEP.PDF and keep.ZIP. The match is
    // therefore case-sensitive on the extension.
    present({{{s("1")}}}, {});
    EXPECT_FALSE(QFile::exists(docs + s("/old-0.pdf")));
    EXPECT_FALSE(QFile::exists(docs + s("/old.zip")));
    EXPECT_TRUE(QFile::exists(docs + s("/KEEP.PDF")));
    EXPECT_TRUE(QFile::exists(docs + s("/keep.ZIP")));

    // Files of another export appear before Generate: the PDF goes, the zip stays.
    for (const char* name : {"other-3.pdf", "other.zip"}) {
        QFile file(docs + u'/' + s(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Generate removes the lowercase PDF that appeared after presenting but leaves other.zip and
    // the uppercase PDF in place.
    ASSERT_TRUE(generate());
    EXPECT_FALSE(QFile::exists(docs + s("/other-3.pdf")));
    EXPECT_TRUE(QFile::exists(docs + s("/other.zip")));
    EXPECT_TRUE(QFile::exists(docs + s("/KEEP.PDF")));

    // The switch states at Generate went back to the preferences.
    auto* store = VelmoraPreferences::sharedPreferences(s("Papyrant"));
    // The store holds the values the switches started from, read back after Generate.
    EXPECT_EQ(store->valueForKey(s("exportImages")), s("1"));
    EXPECT_EQ(store->valueForKey(s("zipCompress")), s("0"));
}

TEST_F(ExportScreenFixture, PageLimitStartsNumberedFilesAndTheZipHoldsThemAll) {
    // zipCompress "1" produces message.zip, and maxPages "1" forces the long conversation to
    // spread over several numbered files.
    useDevice(s("6.1"), s("sms6.sql"), {{s("zipCompress"), s("1")}, {s("maxPages"), s("1")}});
    // Adds the bulk messages. Together with the two group chat messages of ids 4 and 5, this gives
    // the 602 counted later.
    execute(kBulkSms);
    present({{{s("4"), s("5")}}}, {});
    // Runs with a longer wait, since several files are drawn.
    ASSERT_TRUE(generate(60000));

    const qint64 files = screen->generatedPDFs();
    // More than two files is required, so at least one file is neither the first nor the last.
    ASSERT_GT(files, 2);
    QStringList expected;
    for (qint64 n = 0; n < files; ++n) {
        expected << QStringLiteral("message-%1.pdf").arg(n);
        // Each file may have up to two pages under a one-page limit, so a file can end on its
        // second page.
        EXPECT_LE(PdfInspection::pageCount(pdf(int(n))), 2) << n;
    }
    // The zip holds exactly message-0.pdf through message-(files-1).pdf, in that order.
    EXPECT_EQ(zipEntryNames(zip()), expected);
    QStringList onDisk = exportedFiles();
    onDisk.sort();
    // The zip is added to the expected names, and both sides are sorted, because exportedFiles is
    // not compared for order.
    expected << s("message.zip");
    expected.sort();
    EXPECT_EQ(onDisk, expected);

    // Only the first page of the first file carries a page number.
    const auto numbered = [](const QString& path, int page) {
        for (const auto& word : PdfInspection::words(path)) {
            if (word.page == page && word.yMin >= 748) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(numbered(pdf(0), 1));
    EXPECT_FALSE(numbered(pdf(0), 2));
    EXPECT_FALSE(numbered(pdf(1), 1));

    // Every message is there once, in date order, across the files.
    QStringList bodies;
    // Bodies are gathered file by file in file order, so the first-and-last check below covers
    // order across files.
    for (qint64 n = 0; n < files; ++n) {
        bodies += PdfInspection::lines(pdf(int(n))).filter(s("Bulk message number"));
    }
    // All 600 bulk bodies appear exactly once. The first and last confirm date order from message
    // 1 to message 600.
    ASSERT_EQ(bodies.size(), 600);
    EXPECT_EQ(bodies.first(), s("Bulk message number 1"));
    EXPECT_EQ(bodies.last(), s("Bulk message number 600"));

    // 602 is the 600 bulk messages plus the two group chat messages of conversations 4 and 5; the
    // counter and sheet title agree on it.
    EXPECT_EQ(screen->totalMessages(), 602);
    EXPECT_EQ(screen->extractionCounter(), 602);
    EXPECT_NE(UserInput::visibleActionSheet(sheetTitle(602)), nullptr);
    EXPECT_EQ(screen->reportLabelView()->text(),
              s("You are going to send 602 messages, please wait while I generate the PDF..."));
    // After the run, a Send button appears on the right of the title bar.
    auto send = screen->titleBarView()->topItem()->rightBarButtonItem();
    ASSERT_TRUE(send);
    EXPECT_EQ(send->title(), tr("Send"));
    EXPECT_GT(screen->progressBarView()->progress(), 0.9f);
    EXPECT_FALSE(screen->spinnerView()->isAnimating());
    // The idle timer is disabled during a run and enabled again once the run has finished.
    EXPECT_FALSE(application->isIdleTimerDisabled());
    // The colours of the run are cleared at its end.
    EXPECT_FALSE(screen->smsRecColor().isValid());
    EXPECT_FALSE(screen->iMsgSentColor().isValid());
}

// The zip is packed from files deflated while the next ones were drawn: it must be the very
// archive packing the finished files at the end gives, in both kinds of run.
TEST_F(ExportScreenFixture, ZipOfAManyFileRunIsTheSameBytesAsPackingTheFilesAtTheEnd) {
    // The same run is checked in both kinds, set up by presentManyFileRun with mixed false, then
    // true.
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "mixed" : "streaming");
        presentManyFileRun(kBulkSms, mixed);
        // An ASSERT inside the helper only returns from the helper, so the test checks for a fatal
        // failure itself and stops.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(generate(60000));
        const qint64 files = screen->generatedPDFs();
        ASSERT_GT(files, 2);

        // The reference zip is written in the sandbox root, outside docs, so it never counts among
        // the exported files.
        const QString plain = sandbox->root() + s("/plain.zip");
        ZipArchiveWriter writer;
        ASSERT_TRUE(writer.open(plain));
        for (qint64 n = 0; n < files; ++n) {
            // Entries get the same message-N.pdf names in the same order, because byte equality
            // depends on names and order as well as content.
            ASSERT_TRUE(writer.addFile(pdf(int(n)), QStringLiteral("message-%1.pdf").arg(n)));
        }
        ASSERT_TRUE(writer.close());
        QFile packed(zip());
        QFile expected(plain);
        ASSERT_TRUE(packed.open(QIODevice::ReadOnly) && expected.open(QIODevice::ReadOnly));
        // The two archives are compared byte for byte over their whole length.
        EXPECT_TRUE(packed.readAll() == expected.readAll());
        // Ends this pass so the next kind starts from a fresh setup.
        TearDown();
    }
}

TEST_F(ExportScreenFixture, GenerateRunsOnceAndCancelWaitsForTheRunToEnd) {
    useDevice(s("6.1"), s("sms6.sql"), {{s("zipCompress"), s("0")}});
    execute(kBulkSms);
    present({{{s("4"), s("5")}}}, {});
    // Tapping the button directly, instead of calling generate(), lets the test act while the
    // worker is still running.
    ASSERT_TRUE(UserInput::tap(*screen->generateButton()));
    ASSERT_TRUE(waitUntil([&] { return screen->isGenerating(); }));
    // While generating, the idle timer is disabled, the spinner animates and the label shows the
    // INFO1 text.
    EXPECT_TRUE(application->isIdleTimerDisabled());
    EXPECT_TRUE(screen->spinnerView()->isAnimating());
    EXPECT_EQ(screen->reportLabelView()->text(), tr("INFO1"));

    // A second Generate and a Cancel while the worker runs change nothing.
    UserInput::tap(*screen->generateButton());
    // Cancel during a run must leave the screen presented, as checked further down.
    ASSERT_TRUE(UserInput::tapBarButton(*screen->titleBarView()->topItem()->leftBarButtonItem()));
    // A zero-delay dismiss timer started mid-run does not close the screen either.
    screen->startDismissTimer(0.0);
    // The options are locked: a tap on a row opens nothing.
    UserInput::selectRow(*screen->optionsTable(), IndexPath(0, 1));
    // The locked row presents nothing.
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // Waits up to the long limit for the delivery sheet that ends the run.
    ASSERT_TRUE(waitUntil([] { return shownSheet() != nullptr; }, 60000));
    // Despite Cancel and the timer, the screen is still presented when the sheet appears.
    EXPECT_EQ(root->presentedViewController(), screen);
    // The database was opened only once, so the second Generate tap did not start another run.
    EXPECT_EQ(MessageDbFixture::logLines().count(s("Opening SMS DB")), 1);
    EXPECT_EQ(screen->extractionCounter(), 602);

    // After the sheet, its Cancel closes the screen.
    ASSERT_TRUE(pressAlertButton(sheetTitle(602), tr("Cancel")));
    EXPECT_TRUE(waitUntil([&] { return root->presentedViewController() == nullptr; }));
}

namespace {
// Notes the screen's members as the worker's progress and delivery reach it.
class MemberWatchingScreen : public FasterMessagesViewController {
public:
    using FasterMessagesViewController::FasterMessagesViewController;
    // A snapshot of five counters of the screen. The defaulted == compares all five fields.
    struct Members {
        qint64 tAlreadyWritten;
        qint64 totalMessages;
        qint64 extractionCounter;
        qint64 generatedPDFs;
        qint64 currentPage;
        bool operator==(const Members&) const = default;
    };
    // Reads the current values through the screen's own accessors.
    Members members() const {
        return {tAlreadyWritten(), totalMessages(), extractionCounter(), generatedPDFs(),
                currentPage()};
    }
    // The snapshot is taken before forwarding, so it shows the members as they were when the
    // progress report arrived.
    void exportProgressed(float fraction) override {
        duringRun.push_back(members());
        FasterMessagesViewController::exportProgressed(fraction);
    }
    void exportDelivered(qint64 messages, const QString& title, bool fromGenerate,
                         bool zip) override {
        // The snapshot is taken before the base class shows the sheet, so it records what the run
        // handed over.
        atSheet = members();
        FasterMessagesViewController::exportDelivered(messages, title, fromGenerate, zip);
    }
    // One entry is added for each progress callback during the run.
    std::vector<Members> duringRun;
    std::optional<Members> atSheet;
};
} // namespace

// The screen's members are its own: the worker counts on copies of its own while it draws and
// hands the final values over before the delivery sheet.
TEST_F(ExportScreenFixture, TheScreensMembersChangeOnlyWhenTheRunHandsThemOver) {
    useDevice(s("6.1"), s("sms6.sql"), {{s("zipCompress"), s("0")}});
    execute(kBulkSms);
    // The template argument makes present build the watching subclass in place of the plain
    // screen.
    present<MemberWatchingScreen>({{{s("4"), s("5")}}}, {});
    ASSERT_TRUE(generate(60000));
    // The cast is valid because present<MemberWatchingScreen> built the screen as that type.
    const auto& watched = static_cast<const MemberWatchingScreen&>(*screen);
    ASSERT_FALSE(watched.duringRun.empty());
    for (const auto& members : watched.duringRun) {
        // Each progress snapshot is all zeros, so no counter on the screen moved while the worker
        // ran.
        EXPECT_EQ(members, (MemberWatchingScreen::Members{0, 0, 0, 0, 0}));
    }
    ASSERT_TRUE(watched.atSheet.has_value());
    // At the sheet, the counters show 602 messages counted and extracted. With no page limit they
    // also show a single PDF.
    EXPECT_EQ(*watched.atSheet, (MemberWatchingScreen::Members{603, 602, 602, 1, 31}));
}

TEST_F(ExportScreenFixture, DismissTimerClosesTheScreenWhenItFires) {
    useDevice(s("6.1"), s("sms6.sql"));
    present({{{s("1")}}}, {});
    // The timer runs for 0.05. Right after it starts the screen is still shown, and it closes only
    // once the timer fires.
    screen->startDismissTimer(0.05);
    EXPECT_EQ(root->presentedViewController(), screen);
    EXPECT_TRUE(waitUntil([&] { return root->presentedViewController() == nullptr; }));
}

// A failure is never reported as success: no delivery sheet, but an alert that names the data
// folder and the reason, and Generate can be tapped again.
TEST_F(ExportScreenFixture, ExportThatWritesNothingShowsTheErrorAlertInsteadOfTheSheet) {
    // Each failure case sets whether a database is seeded, whether docs is made read-only, the
    // text the alert must contain, and an optional sequencePrefix. An empty reason passes the
    // contains check, so only the folder is then required.
    const struct {
        const char* name;
        bool database;
        bool readOnlyDataFolder;
        const char* reason;
        QString prefix = QString();
    } cases[] = {
        {"missing database", false, false, "the message database"},
        {"a name the file system refuses", true, false, "", QString(300, u'x')},
        // An earlier export's files are still there; they must not pass for this one's.
        {"read-only data folder", true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compression is on, so a failing run must leave no zip behind either.
        VelmoraPreferences::Dictionary preferences{{s("zipCompress"), s("1")}};
        if (!c.prefix.isEmpty()) {
            preferences.insert(s("sequencePrefix"), c.prefix);
        }
        // An empty SQL name seeds no database, which gives the missing-database case.
        useDevice(s("6.1"), c.database ? s("sms6.sql") : QString(), preferences);
        present({{{s("1")}}}, {{{s("2")}}});
        std::unique_ptr<ReadOnlyTree> readOnly;
        QStringList left;
        // Files of an earlier export are written first and docs is then made read-only. left lists
        // the files expected to remain afterwards.
        if (c.readOnlyDataFolder) {
            left = QStringList{s("message-0.pdf"), s("message.zip")};
            for (const QString& name : left) {
                ASSERT_TRUE(FileManager::writeFileAtomically(docs + u'/' + name, "earlier"));
            }
            readOnly = std::make_unique<ReadOnlyTree>(docs);
            // If the tree could not be mounted read-only and the process runs as root, permissions
            // would not stop writes, so the case is skipped.
            if (!readOnly->isMounted() && ::geteuid() == 0) {
                GTEST_SKIP() << "root ignores permissions and this machine cannot mount";
            }
        }
        // Generate is tapped directly, and the test then waits for the failure alert rather than a
        // delivery sheet.
        ASSERT_TRUE(UserInput::tap(*screen->generateButton()));
        ASSERT_TRUE(alertAppears(s("Export failed"), 20000));
        const QString message = UserInput::visibleAlert(s("Export failed"))->message();
        EXPECT_TRUE(message.contains(docs)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.reason))) << message.toStdString();
        EXPECT_EQ(shownSheet(), nullptr);
        EXPECT_FALSE(screen->isGenerating());
        // No files remain for the first two cases. Only the two earlier files remain for the
        // read-only case.
        EXPECT_EQ(exportedFiles(), left);
        EXPECT_TRUE(screen->generateButton()->isUserInteractionEnabled());
        EXPECT_TRUE(pressAlertButton(s("Export failed"), s("OK")));
        // The read-only tree is released before TearDown, so it no longer holds docs when the
        // fixture cleans up.
        readOnly.reset();
        TearDown();
    }
}

// Files are written to their end beside the drawing of the next one; a disk that fills up
// while they are is a failed run, not one offered for delivery.
TEST_F(ExportScreenFixture, AFileThatCannotBeWrittenWholeFailsTheRun) {
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "mixed" : "streaming");
        presentManyFileRun(kBulkSms, mixed);
        if (HasFatalFailure()) {
            return;
        }
        {
            // The limit object lives only for this block, so it is lifted before the alert is
            // inspected and the pass is torn down.
            const FileSizeLimit full(8192);
            ASSERT_TRUE(UserInput::tap(*screen->generateButton()));
            ASSERT_TRUE(alertAppears(s("Export failed"), 60000));
        }
        const QString message = UserInput::visibleAlert(s("Export failed"))->message();
        // The alert must name the first file as the one that could not be written.
        EXPECT_TRUE(message.contains(s("message-0.pdf could not be written")))
            << message.toStdString();
        EXPECT_EQ(shownSheet(), nullptr);
        // A failed run leaves no message.zip.
        EXPECT_FALSE(exportedFiles().contains(s("message.zip")));
        EXPECT_TRUE(screen->generateButton()->isUserInteractionEnabled());
        EXPECT_TRUE(pressAlertButton(s("Export failed"), s("OK")));
        TearDown();
    }
}

TEST_F(ExportScreenFixture, DamagedDatabaseGivesOneEmptyPageWithoutCrashing) {
    // An empty SQL name seeds nothing, so the test writes the damaged file at dbPath itself.
    useDevice(s("6.1"), QString(), {{s("zipCompress"), s("0")}});
    // The parent directory is created first, since no seeded database has made it.
    FileManager::createDirectory(QFileInfo(dbPath).absolutePath());
    QFile damaged(dbPath);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' make a file that is not a readable database.
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    present({{{s("1")}}}, {{{s("2")}}});
    ASSERT_TRUE(generate());
    // The run still succeeds, with zero counted and zero extracted, one PDF, and one page holding
    // only the page number.
    EXPECT_EQ(screen->extractionCounter(), 0);
    EXPECT_EQ(screen->totalMessages(), 0);
    EXPECT_EQ(screen->generatedPDFs(), 1);
    EXPECT_EQ(PdfInspection::pageCount(pdf(0)), 1);
    EXPECT_EQ(PdfInspection::lines(pdf(0)), QStringList{s("1")});
}

TEST_F(ExportScreenFixture, PhoneSheetRisesFromTheBottomEdge) {
    useDevice(s("6.1"), s("sms6.sql"));
    present({{{s("1")}}}, {});
    // The screen is 320 wide, so it takes the phone layout.
    ASSERT_EQ(screen->view()->bounds().width(), 320);
    ASSERT_TRUE(generate());
    ActionSheet* sheet = shownSheet();
    EXPECT_FALSE(sheet->isPopover());
    // A sheet that is not a popover has an empty anchor rectangle.
    EXPECT_EQ(sheet->anchorRect(), QRectF());
    // The conversation has 8 rows; the 2 the reader skips are not counted as exported.
    EXPECT_EQ(sheet->title(), sheetTitle(6));
    // Four buttons: the open-with entry is at index 0 and marked destructive, and Cancel is at
    // index 3.
    ASSERT_EQ(sheet->numberOfButtons(), 4);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), tr("OPENWITH"));
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), s("E-Mail"));
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), s("Dropbox"));
    EXPECT_EQ(sheet->buttonTitleAtIndex(3), tr("Cancel"));
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);

    // Choices that belong to other screens leave this one open for now.
    ASSERT_TRUE(pressAlertButton(sheet->title(), s("E-Mail")));
    // The wait's result is not checked. Once the sheets are gone, the screen must still be
    // presented.
    waitUntil([] { return ActionSheet::sheets().empty(); });
    EXPECT_EQ(root->presentedViewController(), screen);
}

TEST_F(ExportScreenFixture, TabletSheetPointsAtTheGenerateButton) {
    // The variable is set before useDevice so the device takes the tablet layout, 768 wide.
    qputenv("PAPYRANT_SCREEN", "tablet");
    useDevice(s("6.1"), s("sms6.sql"));
    present({{{s("1")}}}, {});
    ASSERT_EQ(screen->view()->bounds().width(), 768);
    ASSERT_TRUE(generate());
    ActionSheet* sheet = shownSheet();
    EXPECT_TRUE(sheet->isPopover());
    const QRectF button = screen->generateButton()->frame();
    // The anchor is the Generate button's frame converted to window coordinates, since the target
    // view is null.
    EXPECT_EQ(sheet->anchorRect(), screen->view()->convertRect(button, nullptr));
    // A tap beside the popover is its cancel: the screen closes.
    ASSERT_TRUE(UserInput::tapOutside(*sheet));
    EXPECT_TRUE(waitUntil([&] { return root->presentedViewController() == nullptr; }));
}

TEST_F(ExportScreenFixture, DateRangeWithoutMessagesGivesOneNumberedPage) {
    useDevice(s("6.1"), s("sms6.sql"), {{s("zipCompress"), s("0")}});
    present({{{s("1")}}}, {{{s("2")}}});
    // The dates are set through the delegate interface the screen implements.
    TimeIntervalViewControllerDelegate& delegate = *screen;
    // The whole range lies in January 2020, when the seed has no messages.
    delegate.setFromDate(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    delegate.setToDate(QDateTime(QDate(2020, 1, 31), QTime(0, 0), Qt::UTC));
    delegate.setDateSelector(true);
    // Changing the selector logs at once; generating then logs that the selector is on.
    EXPECT_TRUE(logHas(s("DEV:Changing date selector")));
    ASSERT_TRUE(generate());
    EXPECT_TRUE(logHas(s("DEV:Date selector is on")));
    // Without messages, the PDF still has one page, holding only the page number.
    EXPECT_EQ(PdfInspection::lines(pdf(0)), QStringList{s("1")});
    EXPECT_EQ(screen->extractionCounter(), 0);
    EXPECT_NE(UserInput::visibleActionSheet(sheetTitle(0)), nullptr);
}

TEST_F(ExportScreenFixture, DateRangeKeepsMessagesOfItsLastDay) {
    useDevice(s("6.1"), s("sms6.sql"), {{s("zipCompress"), s("0")}});
    present({{{s("4"), s("5")}}}, {});
    screen->setFromDate(QDateTime(QDate(2013, 9, 1), QTime(0, 0), Qt::UTC));
    // The end is midnight on 2013-09-04. The group chat messages at 15:56:40 and 15:57:40 that day
    // still appear, so the last day is included whole.
    screen->setToDate(QDateTime(QDate(2013, 9, 4), QTime(0, 0), Qt::UTC));
    screen->setDateSelector(true);
    ASSERT_TRUE(generate());
    EXPECT_EQ(PdfInspection::lines(pdf(0)).filter(s("Group chat")),
              (QStringList{s("Group chat hello"), s("Group chat reply")}));
}
