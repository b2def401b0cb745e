/*
 * Tests the welcome screen: its layout and drawing, its portrait-only orientation, the contacts
 * bundle step it runs on generation 7 systems, and how its About and list buttons present and
 * release screens. Views are found in the launched application's view tree by type and by title or
 * text. The bundle step is judged from the log entries starting at the bundle path. appBundle and
 * BundleOverride swap in a test application bundle through PAPYRANT_BUNDLE for the life of a test.
 * The override must be made before LaunchedApp, since launching runs the step.
 */
#include "app/WelcomeViewController.h"

#include "app/SettingsViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/UserInput.h"
#include "support/ContactsBundleCall.h"
#include "tests/app/AppTestSupport.h"
#include "whatsapp/WhatsappViewController.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Matches the title in the normal state exactly, so "About" must be given with its two leading
// spaces.
Button* buttonTitled(View& root, const QString& title) {
    return findView<Button>(
        root, [&](Button& b) { return b.titleForState(ControlState::Normal) == title; });
}

// Skips labels whose superview is a Button. Otherwise a button's own title label with the same
// text, such as WhatsApp, could be taken for the caption below the button.
Label* labelWithText(View& root, const QString& text) {
    return findView<Label>(root, [&](Label& l) {
        return l.text() == text && dynamic_cast<Button*>(l.superview()) == nullptr;
    });
}

// The view's bounds expressed in window coordinates, which is what the layout test compares.
QRectF inWindow(const View& view) {
    return view.convertRect(view.bounds(), nullptr);
}

// The entries the welcome screen's contacts bundle step left, from its address book on.
QStringList bundleStepEntries() {
    const QStringList entries = logEntries();
    const QString path = QStringLiteral("DEV:") + ContactsBundleCall::bundlePath();
    // When the CANNOT CREATE AB entry comes directly before the path entry it is included too,
    // because a failed address book is logged ahead of the path. The start > 0 check keeps a path
    // entry at index 0 from reading before the list.
    qsizetype start = entries.indexOf(path);
    if (start > 0 && entries[start - 1] == QStringLiteral("CRITICAL:CANNOT CREATE AB")) {
        --start;
    }
    // No path entry gives an empty list, which the tests read as no bundle call.
    return start < 0 ? QStringList() : entries.mid(start);
}

// An application bundle of the test's own: empty, or with a contacts bundle built for tests.
QString appBundle(const TestSandbox& sandbox, const char* contactsModule) {
    // The App folder and Ostrel.bundle are always created. For a null module, Ostrel.bundle is
    // then removed again, leaving an App folder without it. For a named module, the built .so is
    // copied in as Ostrel.so.
    const QString bundle = sandbox.root() + QStringLiteral("/App");
    QDir().mkpath(bundle + QStringLiteral("/Ostrel.bundle"));
    if (contactsModule != nullptr) {
        QFile::copy(
            QStringLiteral(PAPYRANT_TEST_BUNDLES_DIR "/%1.so").arg(QLatin1String(contactsModule)),
            bundle + QStringLiteral("/Ostrel.bundle/Ostrel.so"));
    } else {
        QDir(bundle + QStringLiteral("/Ostrel.bundle")).removeRecursively();
    }
    return bundle;
}

// Points PAPYRANT_BUNDLE at a test bundle for its scope. Afterwards it sets the variable to the
// build directory, not to whatever it held before.
class BundleOverride {
public:
    explicit BundleOverride(const QString& path) { qputenv("PAPYRANT_BUNDLE", path.toUtf8()); }
    ~BundleOverride() { qputenv("PAPYRANT_BUNDLE", PAPYRANT_BUILD_DIR); }
};

} // namespace

TEST(WelcomeViewController, LaysOutItsButtonsAndCaptionsOnAPhoneScreen) {
    LaunchedApp launched;
    View& root = *launched.welcome()->view();
    Button* sms = buttonTitled(root, QStringLiteral("Messages"));
    Button* wap = buttonTitled(root, QStringLiteral("WhatsApp"));
    Button* about = buttonTitled(root, QStringLiteral("  About"));
    Label* smsCaption = labelWithText(root, QStringLiteral("SMS-iMessage"));
    Label* wapCaption = labelWithText(root, QStringLiteral("WhatsApp"));
    Label* title = labelWithText(root, QStringLiteral("Welcome to Papyrant"));
    ASSERT_TRUE(sms && wap && about && smsCaption && wapCaption && title);
    EXPECT_EQ(about->buttonType(), ButtonType::InfoDark);
    EXPECT_EQ(wap->cornerRadius(), 16.0);
    EXPECT_TRUE(wap->clipsToBounds());
    EXPECT_EQ(smsCaption->font().pointSize(), 11.0);
    EXPECT_EQ(smsCaption->textAlignment(), TextAlignment::Center);

    // The screen fills the window, so the frames as built are the frames on screen.
    EXPECT_EQ(inWindow(*sms), QRectF(25, 120, 90, 90));
    EXPECT_EQ(inWindow(*smsCaption), QRectF(25, 225, 90, 15));
    EXPECT_EQ(inWindow(*wap), QRectF(205, 120, 90, 90));
    EXPECT_EQ(inWindow(*wapCaption), QRectF(205, 225, 90, 15));
    EXPECT_EQ(inWindow(*about), QRectF(220, 410, 80, 40));
    // The title spans the full 320-point width above the buttons.
    EXPECT_EQ(inWindow(*title), QRectF(0, 0, 320, 100));

    // The grabbed window shows the drawn images where the buttons are and white around them.
    const QString png = launched.sandbox.root() + QStringLiteral("/welcome.png");
    ASSERT_TRUE(UserInput::grabToPNG(*launched.app->window(), png));
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The grab may have more pixels than points. scale maps the 320-point width to image pixels: a
    // 640-pixel-wide image gives 2, so point (30, 165) reads pixel (60, 330).
    const double scale = image.width() / 320.0;
    auto pixel = [&](double x, double y) {
        return image.pixelColor(int(x * scale), int(y * scale));
    };
    // At y 165, x 30 and x 210 fall inside the SMS and WhatsApp buttons (25 to 115 and 205 to 295
    // across, 120 to 210 down). x 160 lies in the gap between them and must be white.
    EXPECT_GT(pixel(30, 165).green(), pixel(30, 165).red() + 50) << "SMS image";
    EXPECT_GT(pixel(210, 165).green(), pixel(210, 165).red() + 50) << "WhatsApp image";
    EXPECT_EQ(pixel(160, 165), QColor(Qt::white));
    EXPECT_EQ(pixel(10, 300), QColor(Qt::white));
    bool captionInk = false;
    // Steps by half a point across the caption's width along its middle (225 + 7.5), stopping at
    // the first dark pixel.
    for (double x = 25; x < 115 && !captionInk; x += 0.5) {
        captionInk = pixel(x, 232.5).lightness() < 128;
    }
    EXPECT_TRUE(captionInk) << "the SMS caption is drawn below its button";
}

TEST(WelcomeViewController, RefusesLandscape) {
    WelcomeViewController welcome;
    EXPECT_TRUE(welcome.shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));
    EXPECT_FALSE(
        welcome.shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
    EXPECT_FALSE(
        welcome.shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeRight));
}

TEST(WelcomeViewController, OnGenerationSevenHandsAnAddressBookToTheShippedBundle) {
    LaunchedApp launched(QStringLiteral("7.1.2"));
    const QStringList entries = bundleStepEntries();
    ASSERT_EQ(entries.size(), 4) << logEntries().join(u'\n').toStdString();
    EXPECT_EQ(entries[0], QStringLiteral("DEV:") + ContactsBundleCall::bundlePath());
    // Only the prefix is fixed, because the rest of this entry describes the loaded bundle object.
    EXPECT_TRUE(entries[1].startsWith(QStringLiteral("DEV:LoadableBundle <")));
    EXPECT_EQ(entries.mid(2),
              QStringList({QStringLiteral("Loading bundle"), QStringLiteral("abAuthorizer ok")}));
}

TEST(WelcomeViewController, OnGenerationSevenWithoutBundleOrBookLogsAndShowsTheScreen) {
    TestSandbox paths;
    // With no Ostrel.bundle in the app bundle, the address book fails first and is logged before
    // the path. The bundle and the error then print as (null), and the screen must still come up.
    const BundleOverride bundle(appBundle(paths, nullptr));
    LaunchedApp launched(QStringLiteral("7.0"));
    EXPECT_EQ(
        bundleStepEntries(),
        QStringList({QStringLiteral("CRITICAL:CANNOT CREATE AB"),
                     QStringLiteral("DEV:") + ContactsBundleCall::bundlePath(),
                     QStringLiteral("DEV:(null)"), QStringLiteral("CRITICAL:THERE WAS AN ERROR"),
                     QStringLiteral("CRITICAL:(null)")}));
    EXPECT_NE(labelWithText(*launched.welcome()->view(), QStringLiteral("SMS-iMessage")), nullptr);
    EXPECT_TRUE(launched.welcome()->view()->isVisibleOnScreen());
}

TEST(WelcomeViewController, AnExceptionInTheBundleStepIsLoggedAndTheScreenShows) {
    TestSandbox paths;
    const BundleOverride bundle(appBundle(paths, "ThrowingBundle"));
    LaunchedApp launched(QStringLiteral("7.1"));
    const QStringList entries = bundleStepEntries();
    ASSERT_GE(entries.size(), 2);
    // Only the last two entries are fixed: the authorizer step logs ok, and the exception thrown
    // by the test bundle is then logged as critical.
    EXPECT_EQ(entries.mid(entries.size() - 2),
              QStringList({QStringLiteral("abAuthorizer ok"),
                           QStringLiteral("CRITICAL:authorizer failed")}));
    EXPECT_TRUE(launched.welcome()->view()->isVisibleOnScreen());
}

TEST(WelcomeViewController, OtherGenerationsMakeNoBundleCall) {
    // These versions lie on both sides of generation 7, so no bundle path entry may be logged for
    // any of them.
    for (const QString& version : {QStringLiteral("8.1"), QStringLiteral("6.1.3"),
                                   QStringLiteral("4.3"), QStringLiteral("17.0")}) {
        LaunchedApp launched(version);
        EXPECT_TRUE(bundleStepEntries().isEmpty()) << version.toStdString();
    }
}

// Each About tap makes a new settings screen that sVC holds. Closing it leaves it held there, and
// the next tap replaces it. So the first screen is only released on the second tap, which the weak
// pointer observes.
TEST(WelcomeViewController, AboutButtonOpensANewAboutScreenEachTimeAndKeepsTheLast) {
    LaunchedApp launched;
    auto welcome = launched.welcome();
    Button* about = buttonTitled(*welcome->view(), QStringLiteral("  About"));
    ASSERT_NE(about, nullptr);

    ASSERT_TRUE(UserInput::tap(*about));
    const std::weak_ptr<SettingsViewController> first = welcome->sVC();
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(welcome->presentedViewController(), first.lock());
    ASSERT_TRUE(UserInput::tapBarButton(*first.lock()->titleBar()->topItem()->leftBarButtonItem()));
    ASSERT_TRUE(waitUntil([&] { return welcome->presentedViewController() == nullptr; }));
    EXPECT_FALSE(first.expired()) << "the closed about screen stays with the welcome screen";

    ASSERT_TRUE(UserInput::tap(*about));
    EXPECT_NE(welcome->sVC(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return first.expired(); }));
    EXPECT_EQ(welcome->presentedViewController(), welcome->sVC());
}

TEST(WelcomeViewController, ListButtonsPresentTheirListsWhichCloseAgain) {
    LaunchedApp launched;
    auto welcome = launched.welcome();

    std::weak_ptr<ViewController> smsList;
    // The factory is swapped for one that keeps its plain ViewController only weakly, so
    // dismissing can be seen to release it. The factory is cleared before the WhatsApp part.
    WelcomeViewController::setSMSViewControllerFactory([&smsList] {
        auto list = std::make_shared<ViewController>();
        smsList = list;
        return list;
    });
    ASSERT_TRUE(UserInput::tap(*buttonTitled(*welcome->view(), QStringLiteral("Messages"))));
    EXPECT_EQ(welcome->presentedViewController(), smsList.lock());
    EXPECT_NE(smsList.lock(), nullptr);
    welcome->dismissModalViewControllerAnimated(false);
    EXPECT_TRUE(waitUntil([&] { return smsList.expired(); }));
    WelcomeViewController::setSMSViewControllerFactory({});

    ASSERT_TRUE(UserInput::tap(*buttonTitled(*welcome->view(), QStringLiteral("WhatsApp"))));
    auto whatsapp =
        std::dynamic_pointer_cast<WhatsappViewController>(welcome->presentedViewController());
    ASSERT_NE(whatsapp, nullptr);
    auto* bar = findView<NavigationBar>(*whatsapp->view());
    ASSERT_NE(bar, nullptr);
    std::weak_ptr<WhatsappViewController> whatsappList = whatsapp;
    // The test's strong reference is dropped so that only the application's references keep the
    // list alive. Expiry after closing then shows that these are let go.
    whatsapp.reset();
    ASSERT_TRUE(UserInput::tapBarButton(*bar->topItem()->leftBarButtonItem()));
    EXPECT_TRUE(waitUntil([&] { return welcome->presentedViewController() == nullptr; }));
    // Released before the application goes, as the SMS list above.
    EXPECT_TRUE(waitUntil([&] { return whatsappList.expired(); }));

    // Without a list installed the SMS button still opens a screen.
    ASSERT_TRUE(UserInput::tap(*buttonTitled(*welcome->view(), QStringLiteral("Messages"))));
    EXPECT_NE(welcome->presentedViewController(), nullptr);
}
