#pragma once

#include "export/TimeIntervalViewControllerDelegate.h"
#include "platform/ui/NavigationBarDelegate.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <QDateTime>
#include <memory>

class DatePicker;
class Label;
class NavigationBar;
class Switch;
class TextField;

// Whether an export is limited to a range of days, and which: a switch and, while it is on, a
// FROM and a TO row whose fields take their day from a date picker. Opens empty every time and
// reports to its delegate only when the user leaves with "Go back".
class TimeIntervalViewController : public ViewController,
                                   public TextFieldDelegate,
                                   public NavigationBarDelegate {
public:
    TimeIntervalViewController();
    ~TimeIntervalViewController() override;

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;

    // The switch's action: shows the two rows and starts editing FROM, or hides them.
    void toggleDateSelector();
    // "Go back": with the switch on both days must be chosen; reports, then closes.
    void updateTimeIntervalToDelegate();
    // The picker toolbar's Done: takes the picker's date and ends the editing.
    void dismissDatePicker();
    bool textFieldShouldBeginEditing(TextField* textField) override;
    // Return in a day field is the picker's Done.
    bool textFieldShouldReturn(TextField* textField) override;
    // The picker's date into the field being edited.
    void updateDate();

    // Not owned: the export screen that opened this one.
    std::shared_ptr<TimeIntervalViewControllerDelegate> delegate() const {
        return delegate_.lock();
    }
    void setDelegate(const std::shared_ptr<TimeIntervalViewControllerDelegate>& delegate) {
        delegate_ = delegate;
    }

    Switch* dateSelectorSwitch() const { return dateSelector.get(); }
    TextField* fromTextField() const { return fromField.get(); }
    TextField* toTextField() const { return toField.get(); }
    DatePicker* datePickerView() const { return datePicker.get(); }
    NavigationBar* titleBarView() const { return titleBar.get(); }
    View* fromRow() const { return fromHolder.get(); }
    View* toRow() const { return toHolder.get(); }
    QDateTime chosenFromDate() const { return fromDate; }
    QDateTime chosenToDate() const { return toDate; }

private:
    std::shared_ptr<Label> dateSelectorLabel;
    std::shared_ptr<Switch> dateSelector;
    std::shared_ptr<TextField> fromField;
    std::shared_ptr<TextField> toField;
    std::weak_ptr<TimeIntervalViewControllerDelegate> delegate_;
    std::shared_ptr<DatePicker> datePicker;
    QDateTime fromDate;
    QDateTime toDate;
    std::shared_ptr<NavigationBar> titleBar;
    std::shared_ptr<Label> toLabel;
    std::shared_ptr<Label> fromLabel;
    std::shared_ptr<View> fromHolder;
    std::shared_ptr<View> toHolder;
};
