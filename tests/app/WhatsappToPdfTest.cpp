/*
 * Drives WhatsApp exports end to end, from the welcome screen to the delivery sheet, and checks
 * the text of the PDF. exportFromWelcome taps the WhatsApp button, ticks rows, goes on to the
 * export screen and turns images on. It then lets the caller act on that screen, taps Generate,
 * and reads message-0.pdf from the documents path. Each test first sets the time zone to UTC, so
 * the dates printed in the PDF don't depend on the machine. The tests vary the sample data, the
 * device root layout of the system generation, and links placed where the output goes.
 */
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/UserInput.h"
#include "support/VelmoraLogger.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/OutsideLinks.h"
#include "tests/common/PdfText.h"
#include "whatsapp/WhatsappMessagesViewController.h"
#include "whatsapp/WhatsappViewController.h"

#include <QDir>
#include <QImage>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
// The welcome screen's WhatsApp button, rows ticked in order, Go on, images on, Generate: the
// text of the PDF the delivery sheet offers. beforeGenerate sees the export screen before the tap.
QString
exportFromWelcome(LaunchedApp& launched, const QList<int>& rows, int expectedChats,
                  const std::function<void(WhatsappMessagesViewController&)>& beforeGenerate = {}) {
    auto welcome = launched.welcome();
    auto* button = findView<Button>(*welcome->view(), [](Button& b) {
        return b.titleForState(ControlState::Normal) == QStringLiteral("WhatsApp");
    });
    EXPECT_NE(button, nullptr);
    if (button == nullptr || !UserInput::tap(*button)) {
        // Every early return yields an empty string, so a failed step also fails the caller's
        // contains checks.
        return {};
    }
    auto list =
        std::dynamic_pointer_cast<WhatsappViewController>(welcome->presentedViewController());
    EXPECT_NE(list, nullptr);
    if (!list) {
        return {};
    }
    TableView& table = *list->theTableView();
    EXPECT_EQ(table.numberOfRowsInSection(0), expectedChats);
    // Rows are ticked in the given order, which the first test relies on for the order of the
    // chats in the PDF.
    for (const int row : rows) {
        EXPECT_TRUE(UserInput::selectRow(table, IndexPath(0, row)));
    }
    // The right bar button of the list's navigation bar goes on to the export screen.
    EXPECT_TRUE(UserInput::tapBarButton(*list->navBar()->topItem()->rightBarButtonItem()));
    auto exportScreen =
        std::dynamic_pointer_cast<WhatsappMessagesViewController>(list->presentedViewController());
    EXPECT_NE(exportScreen, nullptr);
    if (!exportScreen) {
        return {};
    }
    // The switch is toggled only when it is off, since a toggle flips it. With images on, the PDF
    // must hold exactly one image, as checked below.
    if (!exportScreen->exportImagesSwitch()->isOn()) {
        UserInput::toggle(*exportScreen->exportImagesSwitch());
    }
    if (beforeGenerate) {
        beforeGenerate(*exportScreen);
    }
    EXPECT_TRUE(UserInput::tap(*exportScreen->generateButton()));
    // Generation can take a while, so the wait allows a long bound (30000) before the missing
    // sheet is reported.
    EXPECT_TRUE(waitUntil([] { return !ActionSheet::sheets().empty(); }, 30000))
        << "no delivery sheet";
    // Only the first PDF is read. simplified() collapses line breaks and runs of whitespace into
    // single spaces, so the expected strings match across the PDF's line wrapping.
    const QString pdf = VelmoraLogger::docsPath() + QStringLiteral("/message-0.pdf");
    EXPECT_EQ(PdfInspection::imageCount(pdf), 1);
    return PdfInspection::text(pdf).simplified();
}

struct UtcZone {
    UtcZone() {
        // tzset makes the C time functions pick up the new TZ at once.
        qputenv("TZ", "UTC");
        tzset();
    }
};
} // namespace

TEST(WhatsappToPdf, SampleChatsFromTheWelcomeScreenToTheDeliverySheet) {
    UtcZone utc;
    LaunchedApp launched(QStringLiteral("6.1"));
    // Row 1 is ticked before row 0, and the final check expects the first-ticked chat's text to
    // come first.
    const QString text = exportFromWelcome(launched, {1, 0}, 7);
    EXPECT_TRUE(
        text.contains(QStringLiteral("=== CONVERSATION WITH Sofia Marino(+393471234567) "
                                     "Luca Marino(+393389876543) Nonna(+390612345678) ===")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("RECEIVED 2014-03-03 09:00:00 FROM:Luca - Whatsapp")));
    EXPECT_TRUE(text.contains(QStringLiteral("SENT FROM ME - Whatsapp Count me in")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("RECEIVED 2014-03-03 08:05:00 FROM:Sofia Marino - Whatsapp")));
    EXPECT_LT(text.indexOf(QStringLiteral("Sunday lunch")), text.indexOf(QStringLiteral("Ciao!")))
        << "the chats in tick order";
}

TEST(WhatsappToPdf, DeviceRootsOfGenerationEightAndAnEarlierOne) {
    UtcZone utc;
    struct Case {
        const char* version;
        const char* store;
    };
    // Generation 8 keeps app data under Containers/Data/Application, and the earlier generation
    // under Applications. The store, a WhatsApp.app marker and a picture under Library/Media are
    // made inside that app's folder.
    for (const Case& c :
         {Case{"8.1.2",
               "/var/mobile/Containers/Data/Application/5E2A/Documents/ChatStorage.sqlite"},
          Case{"5.1.1", "/var/mobile/Applications/77AB/Documents/ChatStorage.sqlite"}}) {
        SCOPED_TRACE(c.version);
        LaunchedApp launched(QString::fromLatin1(c.version));
        qputenv("PAPYRANT_DEVICE_MODEL", "iPhone");
        const QString store = launched.sandbox.phonePath(QString::fromLatin1(c.store));
        ASSERT_TRUE(TestSandbox::buildDatabase(QStringLiteral("whatsapp.sql"), store));
        // section(u'/', 0, -2) drops the last path part, so .../77AB/Documents gives .../77AB, the
        // folder above Documents.
        const QString container = QFileInfo(store).path().section(u'/', 0, -2);
        QDir().mkpath(container + QStringLiteral("/WhatsApp.app"));
        const QString picture =
            container + QStringLiteral("/Library/Media/111@s.whatsapp.net/a/pic.png");
        QDir().mkpath(QFileInfo(picture).path());
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(picture));

        // One chat of three is ticked, so the Book club chat must not appear.
        const QString text = exportFromWelcome(launched, {0}, 3);
        EXPECT_TRUE(
            text.contains(QStringLiteral("=== CONVERSATION WITH Anna(+111) === "
                                         "RECEIVED 2014-01-01 00:00:00 FROM:Annie - Whatsapp "
                                         "Hello from Anna SENT FROM ME - Whatsapp")))
            << text.toStdString();
        EXPECT_TRUE(
            text.contains(QStringLiteral("RECEIVED 2014-01-02 00:00:00 FROM:Anna - Whatsapp")));
        EXPECT_FALSE(text.contains(QStringLiteral("Book club")));
    }
}

// The WhatsApp run writes its files by the same names: links standing there are replaced by real
// files and their targets outside the data folder stay as they were.
TEST(WhatsappToPdf, LinksWhereTheOutputGoesAreReplacedAndTheirTargetsLeftAlone) {
    UtcZone utc;
    LaunchedApp launched(QStringLiteral("6.1"));
    const QString docs = VelmoraLogger::docsPath();
    std::unique_ptr<OutsideLinks> links;
    const QString text =
        exportFromWelcome(launched, {1, 0}, 7, [&](WhatsappMessagesViewController& screen) {
            // With zip on, message.zip is written too, so a link is placed at that name as well as
            // at the PDF names.
            if (!screen.zipCompressSwitch()->isOn()) {
                UserInput::toggle(*screen.zipCompressSwitch());
            }
            QDir().mkpath(docs);
            links = std::make_unique<OutsideLinks>(
                launched.sandbox.root() + QStringLiteral("/outside"), docs,
                QStringList{QStringLiteral("message-0.pdf"), QStringLiteral("message-1.pdf"),
                            QStringLiteral("message-2.pdf"), QStringLiteral("message.zip")});
        });
    // placed() shows the links stood there before the run. Afterwards their targets must be
    // unchanged and each name must be a regular file.
    ASSERT_TRUE(links && links->placed());
    EXPECT_TRUE(text.contains(QStringLiteral("Whatsapp"))) << text.toStdString();
    EXPECT_TRUE(links->targetsUntouched());
    EXPECT_TRUE(OutsideLinks::isRegularFile(docs + QStringLiteral("/message-0.pdf")));
    EXPECT_TRUE(OutsideLinks::isRegularFile(docs + QStringLiteral("/message.zip")));
}
