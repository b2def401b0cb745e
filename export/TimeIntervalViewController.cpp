/*
 * Lets the user limit an export to a range of whole days. loadView builds the switch panel and the
 * title bar, and also builds the FROM and TO rows, which toggleDateSelector attaches or detaches.
 * While a day field is edited, textFieldShouldBeginEditing gives it a fresh date picker, and
 * updateDate copies each picked day into the field that has focus and into fromDate or toDate.
 * dismissDatePicker ends that editing. "Go back" checks the fields, reports the range or its
 * absence to the weak delegate, then closes the screen.
 */
#include "export/TimeIntervalViewController.h"

#include "export/OptionsScreenStyle.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "support/VelmoraLocalization.h"

namespace {
QString translation(const QString& key) {
    return VelmoraLocalization::sharedInstance()->translationFor(key);
}

std::shared_ptr<View> makeRow(const QRectF& frame) {
    auto row = std::make_shared<View>(frame);
    row->setBackgroundColor(Color::grayColor());
    row->setCornerRadius(8);
    return row;
}
} // namespace

TimeIntervalViewController::TimeIntervalViewController() = default;

// The fields and the title bar had this object as their delegate and may still be held by the view
// tree. Clearing the delegate stops them from calling back into a destroyed controller.
TimeIntervalViewController::~TimeIntervalViewController() {
    for (const auto& field : {fromField, toField}) {
        if (field) {
            field->setDelegate(nullptr);
        }
    }
    if (titleBar) {
        titleBar->setDelegate(nullptr);
    }
}

void TimeIntervalViewController::loadView() {
    auto root = std::make_shared<View>(Screen::mainScreen().applicationFrame());
    root->setBackgroundColor(OptionsScreenStyle::rootBackground());
    setView(root);
    const double w = root->frame().width();

    auto panel = std::make_shared<View>(QRectF(20, 80, w - 40, 50));
    panel->setCornerRadius(8);
    panel->setBackgroundColor(Color::colorWithWhite(0.5, 1));
    dateSelectorLabel = std::make_shared<Label>(QRectF(5, 5, w - 155, 40));
    dateSelectorLabel->setBackgroundColor(Color::clearColor());
    dateSelectorLabel->setNumberOfLines(0);
    dateSelectorLabel->setLineBreakMode(LineBreakMode::WordWrap);
    dateSelectorLabel->setTextColor(Color::whiteColor());
    dateSelectorLabel->setText(translation(QStringLiteral("STI")));
    panel->addSubview(dateSelectorLabel);
    dateSelector = std::make_shared<Switch>();
    dateSelector->sizeToFit();
    const QSizeF fitted = dateSelector->frame().size();
    // The switch is right-aligned 45 points from the root's right edge. For w = 320 and a fitted
    // width of 51, x = 224 inside the panel, which is 280 wide.
    dateSelector->setFrame(QRectF(w - 45 - fitted.width(), 5, fitted.width(), fitted.height()));
    dateSelector->addTarget(this, &TimeIntervalViewController::toggleDateSelector,
                            ControlEvent::ValueChanged);
    panel->addSubview(dateSelector);
    root->addSubview(panel);

    titleBar = std::make_shared<NavigationBar>(QRectF(0, 20, w, 44));
    titleBar->setDelegate(this);
    root->addSubview(titleBar);
    titleBar->setTintColor(Color(0.0, 0.3, 0.8, 0.5));
    auto item = std::make_shared<NavigationItem>(translation(QStringLiteral("TTITLE")));
    item->setLeftBarButtonItem(std::make_shared<BarButtonItem>(
        translation(QStringLiteral("Go back")), BarButtonItemStyle::Done, this,
        &TimeIntervalViewController::updateTimeIntervalToDelegate));
    titleBar->pushNavigationItem(item, false);

    // Built now, shown while the switch is on.
    fromHolder = makeRow(QRectF(20, 150, w - 40, 35));
    toHolder = makeRow(QRectF(20, 190, w - 40, 35));
    const Font font = Font::fontWithName(QStringLiteral("Helvetica-Bold"), 22);
    fromField = std::make_shared<TextField>(QRectF(w - 200, 5, 155, 25));
    toField = std::make_shared<TextField>(QRectF(w - 200, 5, 155, 25));
    for (const auto& field : {fromField, toField}) {
        field->setBackgroundColor(Color::clearColor());
        field->setCornerRadius(4);
        field->setTextAlignment(TextAlignment::Right);
        field->setTextColor(Color::whiteColor());
        field->setPlaceholder(translation(QStringLiteral("SELECT")));
        field->setFont(font);
    }
    fromLabel = std::make_shared<Label>(QRectF(5, 5, 110, 25));
    toLabel = std::make_shared<Label>(QRectF(5, 5, 110, 25));
    fromLabel->setText(translation(QStringLiteral("FROM")));
    toLabel->setText(translation(QStringLiteral("TO")));
    for (const auto& label : {fromLabel, toLabel}) {
        label->setTextColor(Color::whiteColor());
        label->setBackgroundColor(Color::clearColor());
        label->setFont(font);
    }
    fromHolder->addSubview(fromLabel);
    fromHolder->addSubview(fromField);
    toHolder->addSubview(toLabel);
    toHolder->addSubview(toField);
}

bool TimeIntervalViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}

// The delegates are set here rather than in loadView, so the fields drive the picker only once the
// rows are shown. Focusing FROM goes through textFieldShouldBeginEditing, which attaches a picker.
void TimeIntervalViewController::toggleDateSelector() {
    if (dateSelector->isOn()) {
        view()->addSubview(fromHolder);
        view()->addSubview(toHolder);
        fromField->setDelegate(this);
        toField->setDelegate(this);
        fromField->becomeFirstResponder();
        return;
    }
    // The fields and the chosen days stay as they are for when the switch comes on again.
    for (View* holder : {fromField->superview(), toField->superview()}) {
        if (holder != nullptr) {
            TextField::endEditingInside(holder);
            holder->removeFromSuperview();
        }
    }
    datePicker.reset();
}

bool TimeIntervalViewController::textFieldShouldBeginEditing(TextField* textField) {
    // Only the two day fields get a picker; other fields edit normally.
    if (textField != fromField.get() && textField != toField.get()) {
        return true;
    }
    // A new picker is made for each edit. Its value changes go to updateDate, and the toolbar's
    // Done goes to dismissDatePicker.
    datePicker = std::make_shared<DatePicker>();
    datePicker->setDatePickerMode(DatePickerMode::Date);
    auto toolbar = std::make_shared<Toolbar>(QRectF(0, 0, view()->frame().width(), 40));
    toolbar->setItems({std::make_shared<BarButtonItem>(
        BarButtonSystemItem::Done, this, &TimeIntervalViewController::dismissDatePicker)});
    textField->setInputView(datePicker);
    datePicker->addTarget(this, &TimeIntervalViewController::updateDate,
                          ControlEvent::ValueChanged);
    textField->setInputAccessoryView(toolbar);
    return true;
}

bool TimeIntervalViewController::textFieldShouldReturn(TextField* textField) {
    if (textField == fromField.get() || textField == toField.get()) {
        dismissDatePicker();
    }
    return true;
}

void TimeIntervalViewController::updateDate() {
    if (!datePicker) {
        return;
    }
    // The range is one of whole days: the picker's time of day (the moment it was made) would
    // cut off the first day's earlier hours and add as many of the day after the last.
    const QDateTime date(datePicker->date().date(), QTime(0, 0));
    DateFormatter formatter;
    formatter.setDateStyle(DateFormatterStyle::Short);
    // Only the field with focus is written. If neither field has focus, the pick is dropped.
    if (toField->isFirstResponder()) {
        toField->setText(formatter.stringFromDate(date));
        toDate = date;
    } else if (fromField->isFirstResponder()) {
        fromField->setText(formatter.stringFromDate(date));
        fromDate = date;
    }
}

void TimeIntervalViewController::dismissDatePicker() {
    // Taking the date first fills the field even when the picker was closed without being turned,
    // using the date it showed.
    updateDate();
    if (toField->isFirstResponder()) {
        toField->resignFirstResponder();
    }
    if (fromField->isFirstResponder()) {
        fromField->resignFirstResponder();
    }
    // Dropping the picker makes a later updateDate do nothing until a field is edited again.
    datePicker.reset();
}

void TimeIntervalViewController::updateTimeIntervalToDelegate() {
    const bool on = dateSelector->isOn();
    // The check is on the fields' text. A range whose FROM day is later than its TO day is still
    // accepted.
    if (on && (fromField->text().isEmpty() || toField->text().isEmpty())) {
        auto alert = std::make_shared<AlertView>(translation(QStringLiteral("Warning")),
                                                 translation(QStringLiteral("ALERT2")), nullptr,
                                                 QString(), QStringList{QStringLiteral("OK")});
        alert->show();
        return;
    }
    // If the delegate is gone, nothing is reported, but the screen still closes. With the switch
    // off, only false is sent and the dates are not.
    if (auto target = delegate()) {
        if (on) {
            target->setFromDate(fromDate);
            target->setToDate(toDate);
            target->setDateSelector(true);
        } else {
            target->setDateSelector(false);
        }
    }
    dismissViewControllerAnimated(true);
}
