/*
 * Tests the modal alert and the action sheet by driving them through their delegates and simulated
 * user input. A recording delegate serves both kinds, so each test compares the ordered callback
 * strings it gathers against the button indices it expects. The tests cover how buttons are
 * numbered, the "clicked" report arriving at once and the "dismissed" report later, queueing of
 * alerts shown together, blocking of taps beneath an alert, the tablet popover, and which buttons
 * Return, Enter and Escape press.
 */
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/Button.h"
#include "tests/common/UiTestHelpers.h"
#include "tests/ui/UiFixture.h"

namespace {
// Implements both delegate interfaces, so one object can record alert and sheet events in a single
// list; each entry names the kind, the event and the button index, so a test can compare the whole
// list at once.
struct RecordingAlertDelegate : AlertViewDelegate, ActionSheetDelegate {
    QStringList calls;
    void clickedButtonAtIndex(AlertView*, int index) override {
        calls << QStringLiteral("alert clicked %1").arg(index);
    }
    void didDismissWithButtonIndex(AlertView*, int index) override {
        calls << QStringLiteral("alert dismissed %1").arg(index);
    }
    void clickedButtonAtIndex(ActionSheet*, int index) override {
        calls << QStringLiteral("sheet clicked %1").arg(index);
    }
    void didDismissWithButtonIndex(ActionSheet*, int index) override {
        calls << QStringLiteral("sheet dismissed %1").arg(index);
    }
};
} // namespace

TEST_F(UiFixture, AlertReportsThePressedButtonAndItsDismissalLater) {
    RecordingAlertDelegate delegate;
    auto alert = std::make_shared<AlertView>(
        QStringLiteral("Problem report"), QStringLiteral("Send it?"), &delegate,
        QStringLiteral("Don't send"), QStringList{QStringLiteral("Send")});
    alert->show();
    // A weak pointer watches the alert's lifetime without keeping it alive, so expiry shows when
    // the UI side releases it.
    std::weak_ptr<View> weak = alert;
    alert.reset();
    ASSERT_FALSE(weak.expired()); // the window keeps a shown alert

    ASSERT_TRUE(pressAlertButton(QStringLiteral("Problem report"), QStringLiteral("Send")));
    // The cancel title "Don't send" takes index 0, so "Send" is 1; the click is already recorded
    // when the press returns, while the dismissal has to be waited for.
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("alert clicked 1")});
    ASSERT_TRUE(waitUntil([&] { return delegate.calls.size() == 2; }));
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("alert dismissed 1"));
    // Expiry after dismissal shows that the window drops its reference once the alert is gone.
    EXPECT_TRUE(waitUntil([&] { return weak.expired(); }));
}

TEST_F(UiFixture, AlertsShownTogetherComeOneAfterTheOther) {
    auto first = std::make_shared<AlertView>(QStringLiteral("Warning"), QStringLiteral("one"),
                                             nullptr, QString(), QStringList{QStringLiteral("OK")});
    auto second = std::make_shared<AlertView>(
        QStringLiteral("Dropbox Session Ended"), QStringLiteral("Do you want to relink?"), nullptr,
        QStringLiteral("Cancel"), QStringList{QStringLiteral("Relink")});
    first->show();
    second->show();
    // Only the first alert is visible; the second waits until the first is dismissed.
    EXPECT_EQ(UserInput::visibleAlertTitles(), QStringList{QStringLiteral("Warning")});
    // With a cancel title, cancel is index 0 and "Relink" is 1; the first alert has an empty
    // cancel title, so it has no cancel button and reports -1.
    EXPECT_EQ(second->cancelButtonIndex(), 0);
    EXPECT_EQ(first->cancelButtonIndex(), -1);
    ASSERT_TRUE(pressAlertButton(QStringLiteral("Warning"), QStringLiteral("OK")));
    // The second alert can be pressed only once the first is gone, which shows it came up from the
    // queue.
    ASSERT_TRUE(
        pressAlertButton(QStringLiteral("Dropbox Session Ended"), QStringLiteral("Cancel")));
    EXPECT_TRUE(UserInput::visibleAlertTitles().isEmpty());
}

TEST_F(UiFixture, AlertBlocksTheScreenBeneathIt) {
    int taps = 0;
    auto button = Button::buttonWithType(ButtonType::RoundedRect);
    button->setFrame(QRectF(20, 400, 280, 40));
    button->addTarget([&] { ++taps; }, ControlEvent::TouchUpInside);
    rootView().addSubview(button);
    auto alert = std::make_shared<AlertView>(QStringLiteral("Warning"), QString(), nullptr,
                                             QString(), QStringList{QStringLiteral("OK")});
    alert->show();
    // The tap reports failure because the alert covers the button, and the target never runs.
    EXPECT_FALSE(UserInput::tap(*button));
    EXPECT_EQ(taps, 0);
    // Checks that the helper gives up after a short wait when no alert has the requested title.
    EXPECT_FALSE(alertAppears(QStringLiteral("Missing"), 50));
}

TEST_F(UiFixture, ActionSheetNumbersDestructiveOthersThenCancel) {
    RecordingAlertDelegate delegate;
    auto sheet = std::make_shared<ActionSheet>(
        QStringLiteral("Exported 12 messages"), &delegate, QStringLiteral("Cancel"),
        QStringLiteral("Open in"),
        QStringList{QStringLiteral("E-Mail"), QStringLiteral("Dropbox")});
    // Sheet numbering: destructive "Open in" is 0, "E-Mail" 1, "Dropbox" 2, and cancel comes last
    // at 3.
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    // An empty rectangle is passed as the anchor; on the phone screen of the fixture the sheet is
    // not shown as a popover.
    sheet->showFromRect(QRectF(), &rootView(), true);
    EXPECT_FALSE(sheet->isPopover());
    // The phone sheet rises from the bottom edge.
    EXPECT_DOUBLE_EQ(sheet->panelFrame().bottom(), 480.0);
    ASSERT_TRUE(
        pressAlertButton(QStringLiteral("Exported 12 messages"), QStringLiteral("Dropbox")));
    // Pressing "Dropbox" reports index 2 twice, clicked and then dismissed.
    ASSERT_TRUE(waitUntil([&] { return delegate.calls.size() == 2; }));
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("sheet clicked 2"),
                                           QStringLiteral("sheet dismissed 2")}));
}

// Uses no fixture, because the tablet screen variable has to be set before the screen bounds and
// the window are read here.
TEST(ActionSheetOnTablet, PopoverPointsAtTheRectangleAndCancelsOnATapOutside) {
    TestSandbox sandbox;
    qputenv("PAPYRANT_SCREEN", "tablet");
    // Animations are off so dismissal finishes without waiting on transitions; both settings are
    // reset at the end of the test.
    View::setAnimationsEnabled(false);
    auto window = std::make_shared<Window>(Screen::mainScreen().bounds());
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto generate = std::make_shared<View>(QRectF(20, 934, 728, 40));
    root->view()->addSubview(generate);

    RecordingAlertDelegate delegate;
    auto sheet = std::make_shared<ActionSheet>(QStringLiteral("Sheet"), &delegate,
                                               QStringLiteral("Cancel"), QStringLiteral("Open in"),
                                               QStringList{QStringLiteral("E-Mail")});
    sheet->showFromRect(generate->frame(), root->view().get(), true);
    ASSERT_TRUE(sheet->isPopover());
    EXPECT_EQ(sheet->anchorRect(), QRectF(20, 934, 728, 40));
    // No room below the button: the popover sits above it, centred on it.
    EXPECT_LE(sheet->panelFrame().bottom(), 934.0);
    // The anchor runs from x 20 to 748, so its centre is 20 + 728 / 2 = 384.
    EXPECT_NEAR(sheet->panelFrame().center().x(), 384.0, 1.0);
    // The popover shows no cancel button, yet the sheet keeps cancel index 2 (destructive 0,
    // "E-Mail" 1).
    EXPECT_EQ(sheet->buttonAtIndex(sheet->cancelButtonIndex()), nullptr);
    ASSERT_TRUE(UserInput::tapOutside(*sheet));
    ASSERT_TRUE(waitUntil([&] { return delegate.calls.size() == 2; }));
    // A tap outside the popover counts as pressing cancel, so both callbacks carry index 2.
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("sheet clicked 2"),
                                           QStringLiteral("sheet dismissed 2")}));
    qunsetenv("PAPYRANT_SCREEN");
    View::setAnimationsEnabled(true);
}

TEST_F(UiFixture, EscapePressesTheCancelButtonOfAnAlert) {
    RecordingAlertDelegate delegate;
    auto alert = std::make_shared<AlertView>(
        QStringLiteral("Dropbox Session Ended"), QStringLiteral("Do you want to relink?"),
        &delegate, QStringLiteral("Cancel"), QStringList{QStringLiteral("Relink")});
    alert->show();
    ASSERT_TRUE(alertAppears(QStringLiteral("Dropbox Session Ended")));
    ASSERT_TRUE(UserInput::pressKeyInWindow(Qt::Key_Escape));
    ASSERT_TRUE(waitUntil([&] { return delegate.calls.size() == 2; }));
    // Cancel is index 0 and "Relink" 1, so Escape is reported as a click on 0.
    EXPECT_EQ(delegate.calls.first(), QStringLiteral("alert clicked 0"));
}

TEST_F(UiFixture, ReturnPressesTheDefaultButtonAndEscapeTheCancelButton) {
    struct Case {
        const char* name;
        bool sheet;
        QString cancel;
        QString destructive;
        QStringList others;
        int key;
        // Button index the key should press, numbered as in the tests above.
        int pressed; // -1: the key does nothing
    };
    const QString cancel = QStringLiteral("Cancel");
    const QStringList relink{QStringLiteral("Relink")};
    const QStringList ok{QStringLiteral("OK")};
    // Worked indices: an alert is numbered cancel first, then the others; a sheet is numbered
    // destructive, then the others, then cancel. The "real choice" sheet has four buttons and
    // Return presses none, while the one-choice sheet numbers "Viewer" 0 and cancel 1, so Return
    // presses 0. An alert whose only button is its cancel button still has that button pressed by
    // Return.
    const QList<Case> cases = {
        {"alert with its only button", false, QString(), QString(), ok, Qt::Key_Return, 0},
        {"alert whose only button cancels",
         false,
         QStringLiteral("OK"),
         QString(),
         {},
         Qt::Key_Return,
         0},
        {"alert: Return takes the bold button", false, cancel, QString(), relink, Qt::Key_Return,
         1},
        {"alert: Enter as Return", false, cancel, QString(), relink, Qt::Key_Enter, 1},
        {"alert: Escape cancels", false, cancel, QString(), relink, Qt::Key_Escape, 0},
        {"alert without cancel ignores Escape", false, QString(), QString(), ok, Qt::Key_Escape,
         -1},
        {"sheet with a real choice ignores Return",
         true,
         cancel,
         QStringLiteral("Open in..."),
         {QStringLiteral("E-Mail"), QStringLiteral("Dropbox")},
         Qt::Key_Return,
         -1},
        {"sheet: Escape cancels",
         true,
         cancel,
         QStringLiteral("Open in..."),
         {QStringLiteral("E-Mail")},
         Qt::Key_Escape,
         2},
        {"sheet with one choice",
         true,
         cancel,
         QString(),
         {QStringLiteral("Viewer")},
         Qt::Key_Return,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAlertDelegate delegate;
        // Holds the shown view as its base type so both branches can hand it to the cleanup below.
        std::shared_ptr<View> shown;
        if (c.sheet) {
            auto sheet = std::make_shared<ActionSheet>(QStringLiteral("Keys"), &delegate, c.cancel,
                                                       c.destructive, c.others);
            sheet->showInView(&rootView());
            shown = sheet;
        } else {
            auto alert = std::make_shared<AlertView>(QStringLiteral("Keys"), QString(), &delegate,
                                                     c.cancel, c.others);
            alert->show();
            shown = alert;
        }
        // Each case uses the title "Keys", so a case can start only after the previous case's view
        // is dismissed.
        ASSERT_TRUE(alertAppears(QStringLiteral("Keys")));
        ASSERT_TRUE(UserInput::pressKeyInWindow(c.key));
        const QString kind = QString::fromLatin1(c.sheet ? "sheet" : "alert");
        if (c.pressed < 0) {
            // A predicate that never holds makes this a 50 ms pause in which a wrongly handled key
            // could still reach the delegate.
            waitUntil([] { return false; }, 50);
            EXPECT_TRUE(delegate.calls.isEmpty());
            if (c.sheet) {
                // Dismisses the view in code, without animation, so that it does not linger into
                // the next case; this still sends the dismissed callback that the wait below
                // expects.
                std::static_pointer_cast<ActionSheet>(shown)->dismissWithClickedButtonIndex(0,
                                                                                            false);
            } else {
                std::static_pointer_cast<AlertView>(shown)->dismissWithClickedButtonIndex(0, false);
            }
        } else {
            EXPECT_EQ(delegate.calls.value(0),
                      QStringLiteral("%1 clicked %2").arg(kind).arg(c.pressed));
        }
        // Every case, pressed or ignored, ends with a dismissal, which is also the last entry the
        // delegate records.
        ASSERT_TRUE(waitUntil([&] {
            return !delegate.calls.isEmpty() && delegate.calls.last().contains(u"dismissed");
        }));
    }
}

// The first alert's only button is its cancel button "OK", at index 0, so any report for index 1
// can come only from the second alert's "Relink".
TEST_F(UiFixture, AnAlertThatWaitedInTheQueueTakesTheKeysWhenItShows) {
    RecordingAlertDelegate delegate;
    auto first = std::make_shared<AlertView>(QStringLiteral("Warning"), QStringLiteral("one"),
                                             &delegate, QStringLiteral("OK"));
    auto second = std::make_shared<AlertView>(
        QStringLiteral("Dropbox Session Ended"), QStringLiteral("Do you want to relink?"),
        &delegate, QStringLiteral("Cancel"), QStringList{QStringLiteral("Relink")});
    first->show();
    second->show();
    // Return presses "OK" on the first alert; the second then comes up and must take the next key.
    ASSERT_TRUE(UserInput::pressKeyInWindow(Qt::Key_Return));
    ASSERT_TRUE(alertAppears(QStringLiteral("Dropbox Session Ended")));
    ASSERT_TRUE(UserInput::pressKeyInWindow(Qt::Key_Return));
    ASSERT_TRUE(
        waitUntil([&] { return delegate.calls.contains(QStringLiteral("alert dismissed 1")); }));
    EXPECT_TRUE(delegate.calls.contains(QStringLiteral("alert clicked 1")));
}
