/*
 * Tests view controller loading, modal presentation, dismissal and navigation with
 * RecordingScreen. RecordingScreen appends each lifecycle call to a shared log under its name and
 * builds a white root view with a close button that dismisses it. Expectations compare the order
 * of the log, and weak pointers check that a screen is released once it is closed or popped.
 * Frames are checked against the screen layout. Every test but one runs in UiFixture with
 * animations off; that one builds its own window with animations on to exercise asynchronous
 * transitions.
 */
#include "platform/ui/BarButton.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/UserInput.h"
#include "tests/ui/UiFixture.h"

#include <QWidget>

namespace {
// Records its lifecycle and closes itself from a button.
class RecordingScreen : public ViewController {
public:
    // The log is borrowed, not owned, so it must outlive the screen.
    explicit RecordingScreen(QStringList* log, QString name) : log_(log), name_(std::move(name)) {}
    // Called on first access to view(). The root view takes the application frame, and the close
    // button is wired to dismissMe before setView.
    void loadView() override {
        log_->append(name_ + QStringLiteral(" loadView"));
        auto root = std::make_shared<View>(Screen::mainScreen().applicationFrame());
        root->setBackgroundColor(Color::whiteColor());
        closeButton = Button::buttonWithType(ButtonType::RoundedRect);
        closeButton->setFrame(QRectF(20, 100, 100, 40));
        closeButton->addTarget(this, &RecordingScreen::dismissMe, ControlEvent::TouchUpInside);
        root->addSubview(closeButton);
        setView(root);
    }
    void viewDidLoad() override { log_->append(name_ + QStringLiteral(" viewDidLoad")); }
    void viewWillAppear(bool) override { log_->append(name_ + QStringLiteral(" willAppear")); }
    void viewDidAppear(bool) override { log_->append(name_ + QStringLiteral(" didAppear")); }
    void viewWillDisappear(bool) override {
        log_->append(name_ + QStringLiteral(" willDisappear"));
    }
    void viewDidDisappear(bool) override { log_->append(name_ + QStringLiteral(" didDisappear")); }
    void viewDidUnload() override { log_->append(name_ + QStringLiteral(" viewDidUnload")); }
    // Asks for an animated dismissal, but animations are off under the fixture, so a tap closes
    // the screen at once.
    void dismissMe() { dismissModalViewControllerAnimated(true); }

    std::shared_ptr<Button> closeButton;

private:
    QStringList* log_;
    QString name_;
};
} // namespace

TEST_F(UiFixture, ViewLoadsOnFirstAccessOnly) {
    QStringList log;
    auto screen = std::make_shared<RecordingScreen>(&log, QStringLiteral("A"));
    EXPECT_FALSE(screen->isViewLoaded());
    auto v = screen->view();
    EXPECT_EQ(screen->view(), v);
    EXPECT_EQ(log, (QStringList{QStringLiteral("A loadView"), QStringLiteral("A viewDidLoad")}));
    // The loaded view keeps the application frame: 20 points below the top and 460 points tall.
    EXPECT_EQ(v->frame(), QRectF(0, 20, 320, 460));
    // By default only portrait orientation is accepted.
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));
    EXPECT_FALSE(
        screen->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
}

TEST_F(UiFixture, PresentedScreenClosesItselfAndIsReleased) {
    QStringList log;
    std::weak_ptr<RecordingScreen> weak;
    {
        auto screen = std::make_shared<RecordingScreen>(&log, QStringLiteral("B"));
        weak = screen;
        // Once this block ends, only the presenter holds the screen.
        root->presentModalViewController(screen, false);
    }
    ASSERT_FALSE(weak.expired()); // the presenting screen owns it
    auto shown = weak.lock();
    EXPECT_EQ(root->presentedViewController(), shown);
    EXPECT_EQ(shown->presentingViewController(), root.get());
    // A presented screen's view is resized to the window bounds, replacing the application frame
    // set in loadView.
    EXPECT_EQ(shown->view()->frame(), window->bounds());
    // The presenter's view is hidden while it is covered.
    EXPECT_FALSE(root->view()->widget()->isVisible());
    EXPECT_EQ(log, (QStringList{QStringLiteral("B loadView"), QStringLiteral("B viewDidLoad"),
                                QStringLiteral("B willAppear"), QStringLiteral("B didAppear")}));
    log.clear();

    ASSERT_TRUE(UserInput::tap(*shown->closeButton));
    // After the test's reference is dropped, release may be deferred, hence the wait at the end.
    shown.reset();
    EXPECT_EQ(log,
              (QStringList{QStringLiteral("B willDisappear"), QStringLiteral("B didDisappear")}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(root->view()->isVisibleOnScreen());
    EXPECT_TRUE(waitUntil([&] { return weak.expired(); }));
}

TEST(ViewControllerAnimated, SlideAndFlipTransitionsFinishAsynchronously) {
    TestSandbox sandbox;
    View::setAnimationsEnabled(true);
    auto window = std::make_shared<Window>(Screen::mainScreen().bounds());
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    for (auto style : {ModalTransitionStyle::CoverVertical, ModalTransitionStyle::FlipHorizontal}) {
        QStringList log;
        auto screen = std::make_shared<RecordingScreen>(&log, QStringLiteral("C"));
        screen->setModalTransitionStyle(style);
        bool completed = false;
        root->presentViewController(screen, true, [&] { completed = true; });
        // With animation, the completion is not called before presentViewController returns.
        EXPECT_FALSE(completed);
        ASSERT_TRUE(waitUntil([&] { return completed; }));
        EXPECT_EQ(log.last(), QStringLiteral("C didAppear"));
        // After the slide or the flip, the view ends at the window origin.
        EXPECT_EQ(screen->view()->widget()->pos(), QPoint(0, 0));
        bool dismissed = false;
        screen->dismissViewControllerAnimated(true, [&] { dismissed = true; });
        ASSERT_TRUE(waitUntil([&] { return dismissed; }));
        EXPECT_EQ(log.last(), QStringLiteral("C didDisappear"));
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

TEST_F(UiFixture, SecondPresentationWhileOneShowsIsIgnored) {
    QStringList log;
    auto first = std::make_shared<RecordingScreen>(&log, QStringLiteral("D"));
    auto second = std::make_shared<RecordingScreen>(&log, QStringLiteral("E"));
    root->presentModalViewController(first, false);
    // Presenting while a screen is already shown is ignored: the first screen stays presented and
    // the second one's view is never loaded.
    root->presentModalViewController(second, false);
    EXPECT_EQ(root->presentedViewController(), first);
    EXPECT_FALSE(second->isViewLoaded());
}

TEST_F(UiFixture, MemoryWarningUnloadsOnlyViewsOffScreen) {
    QStringList log;
    auto offScreen = std::make_shared<RecordingScreen>(&log, QStringLiteral("F"));
    // The view is loaded first so the warning has something to unload.
    offScreen->view();
    offScreen->didReceiveMemoryWarning();
    EXPECT_FALSE(offScreen->isViewLoaded());
    EXPECT_TRUE(log.contains(QStringLiteral("F viewDidUnload")));
    // The root's view is on screen, so the warning keeps it loaded.
    root->didReceiveMemoryWarning();
    EXPECT_TRUE(root->isViewLoaded());
}

TEST_F(UiFixture, NavigationPushesAndTheBackButtonPopsAndReleases) {
    QStringList log;
    auto options = std::make_shared<RecordingScreen>(&log, QStringLiteral("Options"));
    options->navigationItem()->setTitle(QStringLiteral("Other options"));
    bool done = false;
    options->navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>(
        QStringLiteral("Done"), BarButtonItemStyle::Done, [&] { done = true; }));
    auto nav = std::make_shared<NavigationController>(options);
    nav->navigationBar()->setTintColor(Color::colorWithRed(0.0, 0.3, 0.8, 0.5));
    root->presentModalViewController(nav, false);

    EXPECT_EQ(options->navigationController(), nav.get());
    EXPECT_EQ(options->presentingViewController(), root.get());
    // The bar sits below the 20-point status area, and the content fills the rest: 480 - 64 = 416
    // points.
    EXPECT_EQ(nav->navigationBar()->frame(), QRectF(0, 20, 320, 44));
    EXPECT_EQ(options->view()->frame(), QRectF(0, 64, 320, 416));
    EXPECT_TRUE(log.contains(QStringLiteral("Options didAppear")));
    ASSERT_TRUE(UserInput::tapBarButton(*options->navigationItem()->rightBarButtonItem()));
    EXPECT_TRUE(done);

    std::weak_ptr<RecordingScreen> weakChooser;
    {
        auto chooser = std::make_shared<RecordingScreen>(&log, QStringLiteral("Chooser"));
        chooser->setTitle(QStringLiteral("Colour"));
        weakChooser = chooser;
        // Once this block ends, only the navigation stack holds the pushed screen.
        nav->pushViewController(chooser, true);
    }
    EXPECT_EQ(nav->topViewController(), weakChooser.lock());
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), QStringLiteral("Colour"));
    ASSERT_NE(nav->navigationBar()->backButton(), nullptr);
    // The back button is titled with the previous screen's item title, not its controller title.
    EXPECT_EQ(nav->navigationBar()->backButton()->item()->title(), QStringLiteral("Other options"));
    log.clear();
    // The back button pops the top screen, which then disappears and is released.
    ASSERT_TRUE(UserInput::tap(*nav->navigationBar()->backButton()));
    EXPECT_TRUE(log.contains(QStringLiteral("Chooser willDisappear")));
    EXPECT_TRUE(log.contains(QStringLiteral("Options didAppear")));
    EXPECT_EQ(nav->topViewController(), options);
    EXPECT_TRUE(waitUntil([&] { return weakChooser.expired(); }));

    // A screen inside the container dismisses the whole container.
    options->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(UiFixture, NavigationBarShowsItemChangesMadeLater) {
    auto bar = std::make_shared<NavigationBar>(QRectF(0, 20, 320, 44));
    auto item = std::make_shared<NavigationItem>(QStringLiteral("Export"));
    bar->pushNavigationItem(item, false);
    rootView().addSubview(bar);
    // The item has no right button yet, so the bar shows none.
    EXPECT_EQ(bar->rightButton(), nullptr);
    int sends = 0;
    item->setRightBarButtonItem(std::make_shared<BarButtonItem>(
        QStringLiteral("Send"), BarButtonItemStyle::Done, [&] { ++sends; }));
    // A right item set after the push still gets a button in the bar.
    ASSERT_NE(bar->rightButton(), nullptr);
    ASSERT_TRUE(UserInput::tapBarButton(*item->rightBarButtonItem()));
    EXPECT_EQ(sends, 1);
}

// A title that does not fit centred beside a wide back button moves aside rather than being cut;
// only a title wider than the room between the buttons is cut.
TEST_F(UiFixture, NavigationTitleMovesAsideOfAWideBackButtonBeforeItIsCut) {
    const struct {
        const char* back; // nullptr: no back button
        const char* title;
        bool whole;
        bool centred;
    } cases[] = {
        {nullptr, "Export", true, true},
        {"Other options", "Colour", true, true},
        {"Other options", "Text colour", true, false},
        {"Other options", "A title far too long for any phone's bar", false, false},
    };
    for (const auto& c : cases) {
        // Each case uses a fresh bar. The back item is pushed first, so the title item is shown
        // with a back button.
        auto bar = std::make_shared<NavigationBar>(QRectF(0, 20, 320, 44));
        rootView().addSubview(bar);
        if (c.back != nullptr) {
            bar->pushNavigationItem(std::make_shared<NavigationItem>(QString::fromUtf8(c.back)),
                                    false);
        }
        bar->pushNavigationItem(std::make_shared<NavigationItem>(QString::fromUtf8(c.title)),
                                false);
        const Label* title = bar->titleLabel();
        const QRectF frame = title->frame();
        // left is the back button's right edge, or 0 without one, and the title must not overlap
        // it.
        const double left = bar->backButton() ? bar->backButton()->frame().right() : 0;
        EXPECT_GE(frame.left(), left) << c.title;
        EXPECT_LE(frame.right(), 320) << c.title;
        // The title counts as whole when its frame is at least as wide as the text's natural
        // width.
        EXPECT_EQ(frame.width() >= title->sizeThatFits(QSizeF()).width(), c.whole) << c.title;
        // The title counts as centred when its centre is within one point of the bar's middle, x =
        // 160.
        EXPECT_EQ(qAbs(frame.center().x() - 160) < 1, c.centred) << c.title;
        bar->removeFromSuperview();
    }
}
