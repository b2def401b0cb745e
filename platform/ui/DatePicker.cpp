#include "platform/ui/DatePicker.h"

#include <QCalendarWidget>
#include <QTimeEdit>
#include <QWidget>

DatePicker::DatePicker(const QRectF& frame) : Control(frame), date_(QDateTime::currentDateTime()) {
    setBackgroundColor(Color::colorWithWhite(0.93, 1));
    calendar_ = new QCalendarWidget(widget());
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setGridVisible(false);
    time_ = new QTimeEdit(widget());
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    QObject::connect(calendar_, &QCalendarWidget::selectionChanged, widget(), [this] {
        if (!setting_) {
            userChanged(QDateTime(calendar_->selectedDate(), date_.time()));
        }
    });
    QObject::connect(time_, &QTimeEdit::timeChanged, widget(), [this](QTime time) {
        if (!setting_) {
            userChanged(QDateTime(date_.date(), time));
        }
    });
    setDate(date_);
    setDatePickerMode(DatePickerMode::DateAndTime);
}

DatePicker::~DatePicker() {
    QObject::disconnect(calendar_, nullptr, widget(), nullptr);
    QObject::disconnect(time_, nullptr, widget(), nullptr);
}

void DatePicker::setDatePickerMode(DatePickerMode mode) {
    mode_ = mode;
    layoutSubviews();
}

void DatePicker::setDate(const QDateTime& date, bool) {
    if (!date.isValid()) {
        return;
    }
    setting_ = true;
    date_ = date;
    calendar_->setSelectedDate(date.date());
    time_->setTime(date.time());
    setting_ = false;
}

void DatePicker::userChanged(const QDateTime& date) {
    if (date == date_) {
        return;
    }
    date_ = date;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void DatePicker::layoutSubviews() {
    const QRect r = widget()->rect();
    const bool showCalendar =
        mode_ != DatePickerMode::Time && mode_ != DatePickerMode::CountDownTimer;
    const bool showTime = mode_ != DatePickerMode::Date;
    calendar_->setVisible(showCalendar);
    time_->setVisible(showTime);
    const int timeHeight = showTime ? 30 : 0;
    if (showCalendar) {
        calendar_->setGeometry(r.adjusted(4, 4, -4, -4 - timeHeight));
    }
    if (showTime) {
        time_->setGeometry(QRect(r.width() / 2 - 50,
                                 showCalendar ? r.height() - timeHeight : (r.height() - 30) / 2,
                                 100, 26));
    }
}
