#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Switch.h"
#include "tests/export/ExportScreenFixture.h"

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Generation-6 rows, minutes after 2013-09-04 17:53:20 UTC (400010000): SMS with handle 4 at
// 0 and 2, an iMessage with handle 3 at 1, and an SMS and an iMessage at the same minute 3.
const char* const kInterleaved =
    "DELETE FROM message WHERE handle_id IN (3, 4);"
    "INSERT INTO message (ROWID, guid, text, handle_id, service, date, is_read, is_sent) VALUES"
    " (601, 'X-1', 'sms at ten', 4, 'SMS', 400010000, 1, 0),"
    " (602, 'X-2', 'imessage at ten past one', 3, 'iMessage', 400010060, 1, 0),"
    " (603, 'X-3', 'sms at ten past two', 4, 'SMS', 400010120, 0, 1),"
    " (604, 'X-4', 'same minute sms', 4, 'SMS', 400010180, 1, 0),"
    " (605, 'X-5', 'same minute imessage', 3, 'iMessage', 400010180, 0, 1);";

class MixedExportScreen : public ExportScreenFixture {
protected:
    void presentMixed(const QList<QStringList>& gids, const QList<QStringList>& guids) {
        present(gids, guids);
        ASSERT_TRUE(UserInput::toggle(*screen->mixChronologicallySwitch()));
    }
};

} // namespace

TEST_F(MixedExportScreen, ConversationsShareOneTimeLineAndTheRunEndsWithTheSheet) {
    useDevice(s("6.1"), s("sms6.sql"), {{s("zipCompress"), s("1")}});
    execute(kInterleaved);
    presentMixed({{s("4")}}, {{s("3")}});
    ASSERT_TRUE(generate());

    EXPECT_EQ(
        PdfInspection::lines(pdf(0)),
        (QStringList{
            s("RECEIVED 2013-09-04 17:53:20 FROM:+15551230002 - SMS"), s("sms at ten"),
            s("RECEIVED 2013-09-04 17:54:20 FROM:anna@example.com - iMessage"),
            s("imessage at ten past one"), s("SENT 2013-09-04 17:55:20 TO:+15551230002 - SMS"),
            s("sms at ten past two"), s("RECEIVED 2013-09-04 17:56:20 FROM:+15551230002 - SMS"),
            s("same minute sms"), s("SENT 2013-09-04 17:56:20 TO:anna@example.com - iMessage"),
            s("same minute imessage"), s("1")}));
    EXPECT_EQ(shownSheet()->title(), sheetTitle(5));
    EXPECT_EQ(screen->totalMessages(), 5);
    EXPECT_EQ(screen->generatedPDFs(), 1);
    EXPECT_EQ(exportedFiles(), (QStringList{s("message-0.pdf"), s("message.zip")}));
    QFile zipFile(zip());
    ASSERT_TRUE(zipFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(zipFile.readAll().contains("message-0.pdf"));
    EXPECT_EQ(screen->reportLabelView()->text(),
              s("You are going to send 5 messages, please wait while I generate the PDF..."));
    auto send = screen->titleBarView()->topItem()->rightBarButtonItem();
    ASSERT_TRUE(send);
    EXPECT_EQ(send->title(), tr("Send"));
    EXPECT_FALSE(screen->isGenerating());
    EXPECT_TRUE(waitUntil([&] { return !application->isIdleTimerDisabled(); }));
    EXPECT_TRUE(logHas(s("MIXED MODE")));
    EXPECT_TRUE(logHas(s("Extracted numbers, going to extract 5 messages")));
    // The run's last line says where its files are.
    EXPECT_EQ(MessageDbFixture::logLines().filter(s("Export written:")),
              QStringList{QStringLiteral("Export written: message-0.pdf and message.zip in "
                                         "the folder %1")
                              .arg(QDir::cleanPath(docs))});
}

TEST_F(MixedExportScreen, TheSheetCountsMessagesNotTheirPictureRecords) {
    // Handle 2's iMessage 201 carries two pictures: three messages make five records.
    useDevice(s("6.1"), s("sms6.sql"), {{s("exportImages"), s("1")}, {s("zipCompress"), s("1")}});
    presentMixed({}, {{s("2")}});
    ASSERT_TRUE(generate());
    EXPECT_EQ(screen->totalMessages(), 5);
    EXPECT_TRUE(logHas(s("Extracted numbers, going to extract 5 messages")));
    EXPECT_EQ(shownSheet()->title(), sheetTitle(3));
    EXPECT_EQ(screen->reportLabelView()->text(),
              s("You are going to send 3 messages, please wait while I generate the PDF..."));
}

TEST_F(MixedExportScreen, CompressOffEmptiesTheReportText) {
    useDevice(s("6.1"), s("sms6.sql"), {{s("zipCompress"), s("0")}});
    execute(kInterleaved);
    presentMixed({{s("4")}}, {});
    ASSERT_TRUE(generate());
    EXPECT_TRUE(waitUntil([&] { return screen->reportLabelView()->text().isEmpty(); }));
    EXPECT_EQ(exportedFiles(), QStringList{s("message-0.pdf")});
}

// A range without messages ends as any export with nothing to deliver: it says so, and Generate
// can be tapped again (with another range).
TEST_F(MixedExportScreen, EmptyRangeWritesNoFileAndSaysSoWithGenerateUsableAgain) {
    useDevice(s("6.1"), s("sms6.sql"), {{s("zipCompress"), s("1")}});
    presentMixed({{s("1")}}, {{s("2")}});
    screen->setFromDate(QDateTime::fromSecsSinceEpoch(100000, Qt::UTC));
    screen->setToDate(QDateTime::fromSecsSinceEpoch(200000, Qt::UTC));
    screen->setDateSelector(true);
    ASSERT_TRUE(UserInput::tap(*screen->generateButton()));
    ASSERT_TRUE(alertAppears(s("Export failed"), 20000));
    EXPECT_TRUE(UserInput::visibleAlert(s("Export failed"))->message().contains(tr("NOMSGRANGE")));
    EXPECT_TRUE(waitUntil([&] {
        return !screen->isGenerating() && !screen->spinnerView()->isAnimating() &&
               !application->isIdleTimerDisabled();
    }));
    EXPECT_TRUE(screen->reportLabelView()->text().isEmpty());
    EXPECT_EQ(shownSheet(), nullptr);
    EXPECT_TRUE(exportedFiles().isEmpty());
    EXPECT_TRUE(logHas(s("SEVERE:ALL DATA ARRAY IS NILL")));
    EXPECT_FALSE(screen->titleBarView()->topItem()->rightBarButtonItem());
    EXPECT_TRUE(screen->generateButton()->isUserInteractionEnabled());
    ASSERT_TRUE(pressAlertButton(s("Export failed"), s("OK")));

    screen->setDateSelector(false);
    ASSERT_TRUE(generate());
    EXPECT_EQ(exportedFiles(), (QStringList{s("message-0.pdf"), s("message.zip")}));
}

// What the screen says while the run draws and what the sheet says at its end count the same
// thing: messages, a message with pictures being one.
TEST_F(MixedExportScreen, TheScreenAndTheSheetCountTheSameMessages) {
    useDevice(s("6.1"), s("sms6.sql"), {{s("exportImages"), s("1")}, {s("zipCompress"), s("1")}});
    // 600 more SMS in the group conversation, so that the run reports progress while it draws.
    execute(kBulkSms);
    // Handle 2's iMessage 201 carries two pictures: 605 messages make 607 records.
    presentMixed({{s("4"), s("5")}}, {{s("2")}});
    ASSERT_TRUE(UserInput::tap(*screen->generateButton()));
    // The progress hand-over comes after the text the run put up when it began drawing.
    ASSERT_TRUE(waitUntil([&] { return screen->progressBarView()->progress() > 0; }, 20000));
    EXPECT_EQ(screen->reportLabelView()->text(),
              s("You are going to send 605 messages, please wait while I generate the PDF..."));
    ASSERT_TRUE(waitUntil([] { return shownSheet() != nullptr; }, 60000));
    EXPECT_EQ(shownSheet()->title(), sheetTitle(605));
    EXPECT_TRUE(logHas(s("Extracted numbers, going to extract 607 messages")));
}
