#pragma once

#include "platform/ui/Control.h"

#include <QDateTime>

class QCalendarWidget;
class QTimeEdit;

// A date picker: a month calendar in date mode, a time field in time mode, both in date-and-time
// mode. It starts at the current moment; choosing a day keeps the time of day and sends value
// changed (setDate from code sends nothing). On the desktop the wheel over the calendar turns the
// day, and the keys reach it from the field it serves as input view: Left and Right a day, Up and
// Down a week, Page Up and Page Down a month.
class DatePicker : public Control {
public:
    explicit DatePicker(const QRectF& frame = QRectF(0, 0, 320, 216));
    ~DatePicker() override;

    DatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(DatePickerMode mode);
    QDateTime date() const { return date_; }
    void setDate(const QDateTime& date, bool animated = false);

    QCalendarWidget* calendar() const { return calendar_; }
    QTimeEdit* timeEdit() const { return time_; }

    void layoutSubviews() override;
    bool keyPressed(int key) override;
    // Moves the chosen day as a user would (value changed when it changed).
    void stepDays(int days);
    void stepMonths(int months);

private:
    void userChanged(const QDateTime& date);

    DatePickerMode mode_ = DatePickerMode::DateAndTime;
    QDateTime date_;
    QCalendarWidget* calendar_ = nullptr;
    QTimeEdit* time_ = nullptr;
    bool setting_ = false;
    int wheelRemainder_ = 0;
    QObject* wheelFilter_ = nullptr;
};
