/*
 * Tests the date-range screen reached from row 1 of the export screen, driving it with taps, keys,
 * the picker wheel and the switch. The fixture opens the export screen, opens the range screen
 * from it and, in most tests, swaps in a recorder so the delegate calls made on going back can be
 * read as a list. The tests cover the screen's starting state, editing with the date picker and
 * its toolbar, the alert shown when the last day is missing, and the order of the calls reported
 * when the screen closes.
 */
#include "platform/ui/AlertView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "tests/export/OptionsScreenFixture.h"

#include <QLocale>

namespace {
// Builds QStrings from UTF-8 literals so the expected call lists stay short.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Expected field text uses the system locale's short format, so the tests do not depend on any one
// locale.
QString shortDate(const QDate& date) {
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

// Records the delegate calls in order.
struct RecordingRangeDelegate : TimeIntervalViewControllerDelegate {
    // One entry per delegate call, in call order: "from " or "to " plus the ISO day, or "selector
    // on"/"selector off". Tests compare the whole list, so both the order and the count of calls
    // matter.
    QStringList calls;
    void setFromDate(const QDateTime& date) override {
        calls << s("from ") + date.date().toString(Qt::ISODate);
    }
    void setToDate(const QDateTime& date) override {
        calls << s("to ") + date.date().toString(Qt::ISODate);
    }
    void setDateSelector(bool on) override { calls << (on ? s("selector on") : s("selector off")); }
};
} // namespace

class DateRangeScreen : public OptionsScreenFixture {
protected:
    // The date-range screen from the export screen's row 1, with a recording delegate in
    // place of the export screen.
    TimeIntervalViewController* open() {
        // The range screen is reached only from the export screen, so that screen must be open
        // first.
        openExportScreen();
        TimeIntervalViewController* range = openDateRange();
        // On a failed open the null goes back to the test, whose ASSERT_NE then reports it.
        if (range != nullptr) {
            range->setDelegate(recorder);
        }
        return range;
    }
    bool goBack(TimeIntervalViewController& range) {
        // Back is the left button of the title bar's top item.
        return UserInput::tapBarButton(*range.titleBarView()->topItem()->leftBarButtonItem());
    }
    bool closed() {
        // Closed means the export screen presents nothing any more.
        return waitUntil([&] { return screen->presentedViewController() == nullptr; });
    }
    // The Done button of the picker's toolbar.
    bool pressPickerDone() {
        // The toolbar is the window's input accessory view; it is null when no field is being
        // edited, and its first item is Done.
        auto* toolbar = static_cast<Toolbar*>(window->inputAccessoryView());
        return toolbar != nullptr && UserInput::tapBarButton(*toolbar->items().front());
    }

    // Held by a shared pointer and handed to setDelegate, so it outlives each test body.
    std::shared_ptr<RecordingRangeDelegate> recorder = std::make_shared<RecordingRangeDelegate>();
};

TEST_F(DateRangeScreen, OpensOffAndEmptyAndGoBackOnlySwitchesTheRangeOff) {
    // This test opens the screen without open(), so the delegate stays the export screen, as the
    // check after opening shows.
    openExportScreen();
    // The export screen is given a range and the switch is turned on, yet the range screen still
    // opens switched off and empty.
    screen->setFromDate(QDateTime(QDate(2013, 9, 1), QTime(0, 0)));
    screen->setToDate(QDateTime(QDate(2013, 9, 2), QTime(0, 0)));
    screen->setDateSelector(true);
    TimeIntervalViewController* range = openDateRange();
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->modalTransitionStyle(), ModalTransitionStyle::FlipHorizontal);
    EXPECT_EQ(range->delegate().get(),
              static_cast<TimeIntervalViewControllerDelegate*>(screen.get()));
    EXPECT_EQ(range->titleBarView()->topItem()->title(), tr("TTITLE"));
    EXPECT_FALSE(range->dateSelectorSwitch()->isOn());
    EXPECT_FALSE(range->fromRow()->isVisibleOnScreen());
    EXPECT_TRUE(range->fromTextField()->text().isEmpty());
    EXPECT_EQ(range->fromTextField()->placeholder(), tr("SELECT"));

    // Going back with the switch off only turns the export screen's selector off.
    ASSERT_TRUE(goBack(*range));
    ASSERT_TRUE(closed());
    EXPECT_FALSE(screen->dateSelectorIsOn());
}

TEST_F(DateRangeScreen, SwitchStartsEditingFromAndDoneTakesThePickersDay) {
    TimeIntervalViewController* range = open();
    ASSERT_NE(range, nullptr);
    // Turning the switch on shows the from row and starts editing the from field at once, with a
    // day-only picker as the input view.
    ASSERT_TRUE(UserInput::toggle(*range->dateSelectorSwitch()));
    EXPECT_TRUE(range->fromRow()->isVisibleOnScreen());
    EXPECT_TRUE(range->fromTextField()->isFirstResponder());
    ASSERT_NE(range->datePickerView(), nullptr);
    EXPECT_EQ(window->inputView(), range->datePickerView());
    EXPECT_EQ(range->datePickerView()->datePickerMode(), DatePickerMode::Date);

    // Done without turning the picker takes its starting day, today.
    ASSERT_TRUE(pressPickerDone());
    // After Done the field loses focus, and the picker and the input view are gone.
    EXPECT_EQ(range->fromTextField()->text(), shortDate(QDate::currentDate()));
    EXPECT_FALSE(range->fromTextField()->isFirstResponder());
    EXPECT_EQ(range->datePickerView(), nullptr);
    EXPECT_EQ(window->inputView(), nullptr);

    // No last day yet: the alert, the screen stays and the delegate hears nothing.
    ASSERT_TRUE(goBack(*range));
    EXPECT_TRUE(alertAppears(tr("Warning")));
    EXPECT_EQ(UserInput::visibleAlert(tr("Warning"))->message(), tr("ALERT2"));
    ASSERT_TRUE(pressAlertButton(tr("Warning"), s("OK")));
    // The range screen is still the one presented after OK.
    EXPECT_EQ(screen->presentedViewController().get(), range);
    EXPECT_TRUE(recorder->calls.isEmpty());

    // Off and on again: the days are still there; off then reports only the switch.
    ASSERT_TRUE(UserInput::toggle(*range->dateSelectorSwitch()));
    // Turning the switch off again hides the from row.
    EXPECT_FALSE(range->fromRow()->isVisibleOnScreen());
    ASSERT_TRUE(goBack(*range));
    ASSERT_TRUE(closed());
    // Only the switch is reported: the from day picked earlier is not sent while the switch is
    // off.
    EXPECT_EQ(recorder->calls, QStringList{s("selector off")});
}

TEST_F(DateRangeScreen, DaysChosenByMouseKeyboardAndWheelAreReportedInOrder) {
    TimeIntervalViewController* range = open();
    ASSERT_NE(range, nullptr);
    ASSERT_TRUE(UserInput::toggle(*range->dateSelectorSwitch()));
    TextField& from = *range->fromTextField();
    TextField& to = *range->toTextField();

    // FROM: a click on a day, then the keyboard: Right a day on, typing does nothing, Return
    // is Done.
    ASSERT_TRUE(UserInput::pickDate(*range->datePickerView(), QDate(2013, 9, 3)));
    EXPECT_EQ(from.text(), shortDate(QDate(2013, 9, 3)));
    ASSERT_TRUE(UserInput::pressKey(from, Qt::Key_Right));
    ASSERT_TRUE(UserInput::typeText(from, s("x")));
    EXPECT_EQ(from.text(), shortDate(QDate(2013, 9, 4)));
    // Return ends editing, just as Done does.
    ASSERT_TRUE(UserInput::pressKey(from, Qt::Key_Return));
    EXPECT_FALSE(from.isFirstResponder());

    // TO: a click on the field, a week on by Down, two notches of the wheel back.
    ASSERT_TRUE(UserInput::tap(to));
    ASSERT_TRUE(to.isFirstResponder());
    // Worked days: a click on 30 August, then Down adds a week, giving 6 September.
    ASSERT_TRUE(UserInput::pickDate(*range->datePickerView(), QDate(2013, 8, 30)));
    ASSERT_TRUE(UserInput::pressKey(to, Qt::Key_Down));
    EXPECT_EQ(to.text(), shortDate(QDate(2013, 9, 6)));
    // Each notch of the wheel is one day back, so two notches take 6 September to the 4th.
    ASSERT_TRUE(UserInput::turnWheel(*range->datePickerView(), 1));
    ASSERT_TRUE(UserInput::turnWheel(*range->datePickerView(), 1));
    EXPECT_EQ(to.text(), shortDate(QDate(2013, 9, 4)));
    // Editing the to field leaves the from day at 4 September.
    EXPECT_EQ(from.text(), shortDate(QDate(2013, 9, 4)));
    ASSERT_TRUE(pressPickerDone());

    ASSERT_TRUE(goBack(*range));
    ASSERT_TRUE(closed());
    // On going back the screen reports from, then to, then the switch, once each.
    EXPECT_EQ(recorder->calls,
              (QStringList{s("from 2013-09-04"), s("to 2013-09-04"), s("selector on")}));
}
