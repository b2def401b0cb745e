#pragma once

#include "platform/ui/Control.h"

#include <QDateTime>

class QCalendarWidget;
class QTimeEdit;

// A date picker: a month calendar in date mode, a time field in time mode, both in date-and-time
// mode. It starts at the current moment; choosing a day keeps the time of day and sends value
// changed (setDate from code sends nothing).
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

private:
    void userChanged(const QDateTime& date);

    DatePickerMode mode_ = DatePickerMode::DateAndTime;
    QDateTime date_;
    QCalendarWidget* calendar_ = nullptr;
    QTimeEdit* time_ = nullptr;
    bool setting_ = false;
};
