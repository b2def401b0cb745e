/*
 * Drives the WhatsApp export screen end to end on a ShownPhone. ExportRun presents
 * WhatsappMessagesViewController for the given JIDs over a store, sets the images and zip
 * switches, taps generate and waits up to 60 seconds for the delivery sheet or an "Export failed"
 * alert. The tests then read the PDFs through PdfInspection, the archive entries through minizip
 * and the counters the screen keeps. The last test checks how colour preferences are parsed and
 * which header and body colour WhatsappBlockStyler gives a sent or a received block.
 */
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/UserInput.h"
#include "support/VelmoraLocalization.h"
#include "tests/common/PdfText.h"
#include "tests/common/PinnedTimeZone.h"
#include "tests/whatsapp/WhatsappScreenSupport.h"
#include "whatsapp/WhatsappBlockStyler.h"
#include "whatsapp/WhatsappExportRun.h"
#include "whatsapp/WhatsappMessagesViewController.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <minizip/unzip.h>

using wap::Layout;
using wap::ShownPhone;
using wap::WhatsappPhone;

namespace {
// Looks the key up in the shared localization, so the expected sheet titles follow whatever
// language the tests run in.
QString tr(const char* key) {
    return VelmoraLocalization::sharedInstance()->translationFor(QString::fromLatin1(key));
}

// Wraps each JID in a one-element list, the per-chat shape the screen's constructor takes.
QList<QStringList> entries(const QStringList& jids) {
    QList<QStringList> result;
    for (const QString& jid : jids) {
        result.append(QStringList{jid});
    }
    return result;
}

// Returns an empty list when the archive cannot be opened. The loop stops at the first status
// other than UNZ_OK, which includes the end of the entries.
QStringList zipNames(const QString& path) {
    QStringList names;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (zip == nullptr) {
        return names;
    }
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[256] = {};
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        names << QString::fromUtf8(name);
    }
    unzClose(zip);
    return names;
}

// The export screen for the JIDs over the store, with the two switches set, run to its sheet.
class ExportRun {
public:
    // A switch is toggled only when its state differs from the one wanted, because toggling flips
    // it. setUp runs after the switches and before the generate tap, so tests can set dates there.
    ExportRun(ShownPhone& phone, const QStringList& jids, const QString& store, bool images,
              bool zip, const std::function<void(WhatsappMessagesViewController&)>& setUp = {})
        : phone_(phone) {
        screen = std::make_shared<WhatsappMessagesViewController>(std::nullopt, entries(jids));
        screen->setWapDBPath(store);
        phone.present(screen);
        if (images != screen->exportImagesSwitch()->isOn()) {
            UserInput::toggle(*screen->exportImagesSwitch());
        }
        if (zip != screen->zipCompressSwitch()->isOn()) {
            UserInput::toggle(*screen->zipCompressSwitch());
        }
        if (setUp) {
            setUp(*screen);
        }
        // The run ends with the delivery sheet or, without files, with an error alert.
        sheetCame = UserInput::tap(*screen->generateButton()) &&
                    waitUntil(
                        [] {
                            return ShownPhone::shownSheet() != nullptr ||
                                   UserInput::visibleAlert(QStringLiteral("Export failed"));
                        },
                        60000) &&
                    ShownPhone::shownSheet() != nullptr;
    }
    // Gives an empty string when no sheet is showing, so a failed run compares unequal to any
    // expected title.
    QString sheetTitle() const {
        return ShownPhone::shownSheet() ? ShownPhone::shownSheet()->title() : QString();
    }

    std::shared_ptr<WhatsappMessagesViewController> screen;
    bool sheetCame = false;

private:
    ShownPhone& phone_;
};

// Builds the expected title as the INFO2 text, the message total and the INFO3 text, separated by
// spaces.
QString sheetTitleFor(qint64 total) {
    return QStringLiteral("%1 %2 %3").arg(tr("INFO2")).arg(total).arg(tr("INFO3"));
}
} // namespace

// The same export runs for three system versions, each with its own store layout. The picture goes
// under "Message" in the app-group container and under "Library" in the others.
TEST(WhatsappExport, DrawsChatsInTickOrderWithSeparatorsHeadersNamesAndPictures) {
    struct Case {
        const char* version;
        Layout layout;
    };
    for (const Case& c : {Case{"8.1", Layout::DataDocuments}, Case{"8.3", Layout::AppGroup},
                          Case{"6.1.3", Layout::Applications}}) {
        SCOPED_TRACE(c.version);
        ShownPhone phone(QString::fromLatin1(c.version));
        const QString store = phone.placeStore(c.layout);
        const QString media = QStringLiteral("Media/111@s.whatsapp.net/a/pic.png");
        WhatsappPhone::placePicture(phone.container(c.layout),
                                    c.layout == Layout::AppGroup ? QStringLiteral("Message")
                                                                 : QStringLiteral("Library"),
                                    media);
        // The picture the database names with ".." would lie outside the device root.
        WhatsappPhone::placePicture(phone.sandbox->root(), QStringLiteral("."),
                                    QStringLiteral("outside.png"));
        // Chats are drawn in the order given, so the group comes before Anna.
        ExportRun run(phone, {QStringLiteral("222-333@g.us"), QStringLiteral("111@s.whatsapp.net")},
                      store, true, true);
        ASSERT_TRUE(run.sheetCame);
        // Seven drawn is Anna's four displayable rows plus the group's three. Ten counted adds
        // Anna's three skipped rows to her four.
        EXPECT_EQ(run.sheetTitle(), sheetTitleFor(7)) << "the messages drawn";
        EXPECT_EQ(run.screen->totalMessages(), 10) << "the rows counted";
        EXPECT_EQ(run.screen->extractionCounter(), 7);
        EXPECT_EQ(run.screen->reportLabelView()->text(),
                  QStringLiteral("You are going to send 7 messages, please wait while I generate "
                                 "the PDF..."));
        EXPECT_EQ(zipNames(phone.zip()), QStringList{QStringLiteral("message-0.pdf")});

        const QStringList lines = PdfInspection::lines(phone.pdf(0));
        // Sent headers carry no date or name. A received header uses the push name (Annie) when
        // the row has one, then the partner's name (Anna, Bea), then the bare JID (555…).
        const QStringList expected{
            QStringLiteral("=== CONVERSATION WITH Bea(+444) (+555) ==="),
            QStringLiteral("RECEIVED 2014-01-03 00:00:00 FROM:Bea - Whatsapp"),
            QStringLiteral("Chapter three tonight?"),
            QStringLiteral("SENT FROM ME - Whatsapp"),
            QStringLiteral("Yes, see you there"),
            QStringLiteral("RECEIVED 2014-01-03 00:02:00 FROM:555@s.whatsapp.net - Whatsapp"),
            QStringLiteral("Count me in"),
            QStringLiteral("=== CONVERSATION WITH Anna(+111) ==="),
            QStringLiteral("RECEIVED 2014-01-01 00:00:00 FROM:Annie - Whatsapp"),
            QStringLiteral("Hello from Anna"),
            QStringLiteral("SENT FROM ME - Whatsapp"),
            QStringLiteral("Hi Anna, own reply"),
            QStringLiteral("SENT FROM ME - Whatsapp"),
            QStringLiteral("A picture for you"),
            QStringLiteral("RECEIVED 2014-01-02 00:00:00 FROM:Anna - Whatsapp"),
        };
        QStringList simplified;
        for (const QString& line : lines) {
            if (line != QLatin1String("1")) { // the page number
                simplified << line.simplified();
            }
        }
        EXPECT_EQ(simplified, expected) << simplified.join(u'\n').toStdString();
        EXPECT_EQ(PdfInspection::imageCount(phone.pdf(0)), 1)
            << "only the picture in the container";
    }
}

// The page limit is 3. 2000 rows alternate between received and sent, one second apart, each
// "Message i " followed by 90 "words ". The long message at 410001000.5 falls between rows 1000
// and 1001 and holds 3000 "story " between its two markers.
TEST(WhatsappExport, LongTextStaysInOneFileAndABlockTallerThanAPageIsDrawnWhole) {
    ShownPhone phone(QStringLiteral("8.1"), QStringLiteral("iPhone"),
                     {{QStringLiteral("maxPages"), QStringLiteral("3")}});
    QString sql =
        wap::schemaSql() +
        QStringLiteral("INSERT INTO ZWACHATSESSION VALUES (1, '9@s.whatsapp.net', 'Nine');\n"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                       "WHERE i < 2000)\n INSERT INTO ZWAMESSAGE (ZISFROMME, ZCHATSESSION,"
                       " ZMESSAGEDATE, ZFROMJID, ZTEXT) SELECT i % 2, 1, 410000000 + i,"
                       " '9@s.whatsapp.net', printf('Message %d ', i) || "
                       "replace(hex(zeroblob(90)), '00', 'words ') FROM n;\n");
    // One message of several pages, in the middle of the chat.
    sql += QStringLiteral("INSERT INTO ZWAMESSAGE (ZISFROMME, ZCHATSESSION, ZMESSAGEDATE, ZFROMJID,"
                          " ZTEXT) VALUES (0, 1, 410001000.5, '9@s.whatsapp.net', 'LONGSTART ' || "
                          "replace(hex(zeroblob(3000)), '00', 'story ') || 'LONGEND');\n");
    const QString store =
        phone.placeStore(Layout::DataDocuments, phone.sqlFile(QStringLiteral("l.sql"), sql));
    ExportRun run(phone, {QStringLiteral("9@s.whatsapp.net")}, store, false, true);
    ASSERT_TRUE(run.sheetCame);

    // Despite the three-page limit only one PDF exists, with no second file.
    EXPECT_EQ(run.screen->generatedPDFs(), 1);
    EXPECT_FALSE(QFile::exists(phone.pdf(1)));
    EXPECT_EQ(zipNames(phone.zip()), QStringList{QStringLiteral("message-0.pdf")});
    EXPECT_EQ(run.screen->currentPage(), 1) << "text page breaks are not counted";
    const QString text = PdfInspection::text(phone.pdf(0));
    // The test splits the text into pages on form feeds. At least 300 pages, none of them blank,
    // show the long block laid out across pages.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    EXPECT_GE(pages.size(), 300);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        ASSERT_FALSE(pages.at(i).trimmed().isEmpty()) << "empty page " << i + 1;
    }
    // One LONGSTART, one LONGEND and exactly 3000 "story" show that the long block is drawn once,
    // whole, and never repeated across a break.
    EXPECT_EQ(text.count(QStringLiteral("LONGSTART")), 1);
    EXPECT_EQ(text.count(QStringLiteral("LONGEND")), 1);
    EXPECT_EQ(text.count(QStringLiteral("story")), 3000);
    // 2001 is the 2000 generated rows plus the long one.
    EXPECT_EQ(run.screen->extractionCounter(), 2001);
    EXPECT_EQ(run.screen->tAlreadyWritten(), 2002) << "each block counted once";
}

TEST(WhatsappExport, DateRangeEdgesFollowTheLocalOffset) {
    ShownPhone phone(QStringLiteral("8.1"));
    const QString store = phone.placeStore(Layout::DataDocuments);
    const qint64 jan2 = 1388620800; // 2014-01-02 00:00 UTC
    // An hour ahead of UTC: the messages of Jan 1 00:00-00:02 UTC stay before the range Jan 2 ..
    // Jan 2; Jan 2 00:00 UTC is drawn at 01:00 local time.
    PinnedTimeZone zone("Etc/GMT-1");
    // Both dates are Jan 2 00:00 UTC, and the range is switched on after they are set.
    ExportRun run(phone, {QStringLiteral("111@s.whatsapp.net")}, store, false, false,
                  [&](WhatsappMessagesViewController& screen) {
                      screen.setFromDate(QDateTime::fromSecsSinceEpoch(jan2));
                      screen.setToDate(QDateTime::fromSecsSinceEpoch(jan2));
                      screen.setDateSelector(true);
                  });
    ASSERT_TRUE(run.sheetCame);
    const QString text = PdfInspection::text(phone.pdf(0));
    EXPECT_TRUE(text.contains(QStringLiteral("RECEIVED 2014-01-02 01:00:00 FROM:Anna")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Hello from Anna")));
    // One row is drawn, but the count of 3 matches the reader's count for the Jan 2 range, skipped
    // rows included.
    EXPECT_EQ(run.screen->extractionCounter(), 1);
    EXPECT_EQ(run.sheetTitle(), sheetTitleFor(1));
    EXPECT_EQ(run.screen->totalMessages(), 3) << "the count includes rows the drawing skips";
    EXPECT_TRUE(run.screen->reportLabelView()->text().isEmpty()) << "compress off empties it";
}

TEST(WhatsappExport, DateRangeDaysAreLocalDaysFarFromUtc) {
    ShownPhone phone(QStringLiteral("8.1"));
    const QString store = phone.placeStore(Layout::DataDocuments);
    // Twelve hours ahead of UTC the range screen hands over Jan 1's local midnight, Dec 31 12:00
    // UTC; the messages of Jan 1 00:00-00:02 UTC are Jan 1 12:00-12:02 local and all belong to it.
    PinnedTimeZone zone("Etc/GMT-12");
    // jan1 1388534400 minus twelve hours (43200) gives 1388491200, Jan 1's local midnight at
    // UTC+12.
    const qint64 jan1LocalMidnight = 1388491200;
    ExportRun run(phone, {QStringLiteral("111@s.whatsapp.net")}, store, false, false,
                  [&](WhatsappMessagesViewController& screen) {
                      screen.setFromDate(QDateTime::fromSecsSinceEpoch(jan1LocalMidnight));
                      screen.setToDate(QDateTime::fromSecsSinceEpoch(jan1LocalMidnight));
                      screen.setDateSelector(true);
                  });
    ASSERT_TRUE(run.sheetCame);
    const QString text = PdfInspection::text(phone.pdf(0));
    EXPECT_TRUE(text.contains(QStringLiteral("Hello from Anna"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Hi Anna, own reply"))) << text.toStdString();
}

// The store path points into a directory that does not exist.
TEST(WhatsappExport, MissingStoreWritesNoPdfAndSaysSoInsteadOfOfferingTheSheet) {
    ShownPhone phone(QStringLiteral("8.1"));
    const QString store = phone.sandbox->root() + QStringLiteral("/none/ChatStorage.sqlite");
    ExportRun run(phone, {QStringLiteral("111@s.whatsapp.net")}, store, true, false);
    EXPECT_FALSE(run.sheetCame);
    AlertView* alert = UserInput::visibleAlert(QStringLiteral("Export failed"));
    ASSERT_NE(alert, nullptr);
    // The alert names the missing store path. After OK, no PDF has been written and the screen is
    // no longer generating.
    EXPECT_TRUE(alert->message().contains(store)) << alert->message().toStdString();
    EXPECT_TRUE(pressAlertButton(QStringLiteral("Export failed"), QStringLiteral("OK")));
    EXPECT_EQ(run.screen->generatedPDFs(), 0);
    EXPECT_FALSE(QFile::exists(phone.pdf(0)));
    EXPECT_FALSE(run.screen->isGenerating());
}

// The mix switch is shown but disabled, so a toggle leaves it off.
TEST(WhatsappExport, MixedModeIsShownButCannotBeSwitchedOn) {
    ShownPhone phone(QStringLiteral("8.1"));
    auto screen = phone.present(std::make_shared<WhatsappMessagesViewController>(
        std::nullopt, entries({QStringLiteral("111@s.whatsapp.net")})));
    Switch& mix = *screen->mixChronologicallySwitch();
    EXPECT_FALSE(mix.isEnabled());
    UserInput::toggle(mix);
    EXPECT_FALSE(mix.isOn());
}

TEST(WhatsappExport, ColoursComeFromTheWhatsappPreferencesAndDefaultToBlack) {
    struct Case {
        const char* triple;
        QColor colour;
    };
    // A triple is space-separated red, green and blue fractions, and tokens past the third are
    // ignored. Fewer than three tokens, an empty string or a null string all give black.
    const Case cases[] = {
        {nullptr, QColor::fromRgbF(0, 0, 0)},
        {"0 0 1", QColor::fromRgbF(0, 0, 1)},
        {"1 0.5 0 extra", QColor::fromRgbF(1, 0.5f, 0)},
        {"1 0", QColor::fromRgbF(0, 0, 0)},
        {"", QColor::fromRgbF(0, 0, 0)},
    };
    for (const Case& c : cases) {
        const QString triple = c.triple ? QString::fromLatin1(c.triple) : QString();
        EXPECT_EQ(WhatsappExportRun::colorFromPreference(triple).rgb(), c.colour.rgb()) << c.triple;
    }
    MessagePdfRenderer renderer;
    renderer.setSmsSentColor(QColor::fromRgbF(0, 0, 1));
    renderer.setSmsRecColor(QColor::fromRgbF(1, 0, 0));
    // Flag "3" styles a sent block, with no date or name in the header and the renderer's sent
    // colour on the body. Flag "2" styles a received block, with the date and name in the header
    // and the received colour.
    const auto sent = WhatsappBlockStyler().style(renderer, QStringLiteral("d"),
                                                  QStringLiteral("3"), QStringLiteral("n"), false);
    EXPECT_EQ(sent.header, QStringLiteral("SENT FROM ME - Whatsapp"));
    EXPECT_EQ(sent.bodyColor->rgb(), QColor(Qt::blue).rgb());
    const auto received = WhatsappBlockStyler().style(
        renderer, QStringLiteral("d"), QStringLiteral("2"), QStringLiteral("n"), false);
    EXPECT_EQ(received.header, QStringLiteral("RECEIVED d FROM:n - Whatsapp"));
    EXPECT_EQ(received.bodyColor->rgb(), QColor(Qt::red).rgb());
}
