/*
 * Composes a QCalendarWidget and a QTimeEdit inside the picker's widget and keeps date_ as the one
 * value they edit. Widget signals go to userChanged, which stores the new moment and sends value
 * changed only if it differs. setDate writes to the widgets with setting_ raised, so their signals
 * are ignored. The wheel and the arrow and page keys move the day through stepDays and stepMonths,
 * and layoutSubviews shows and places the two widgets by mode.
 */
#include "platform/ui/DatePicker.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QTimeEdit>
#include <QWheelEvent>
#include <QWidget>
#include <functional>

namespace {
// Hands wheel turns over the calendar to the picker instead of paging months.
class WheelFilter : public QObject {
public:
    WheelFilter(QObject* parent, std::function<void(int)> turned)
        : QObject(parent), turned_(std::move(turned)) {}

protected:
    // Only wheel events are taken; every other event passes on to the calendar, and returning true
    // keeps the calendar from paging months.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) {
            return false;
        }
        // The vertical angle delta is in eighths of a degree, positive when the wheel turns away
        // from the user.
        turned_(static_cast<QWheelEvent*>(event)->angleDelta().y());
        event->accept();
        return true;
    }

private:
    std::function<void(int)> turned_;
};
} // namespace

DatePicker::DatePicker(const QRectF& frame) : Control(frame), date_(QDateTime::currentDateTime()) {
    setBackgroundColor(Color::colorWithWhite(0.93, 1));
    calendar_ = new QCalendarWidget(widget());
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setGridVisible(false);
    time_ = new QTimeEdit(widget());
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    // Picking a day keeps the current time of day; picking a time keeps the current date.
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
    // Goes through setDate so the widgets show the starting moment without sending value changed.
    setDate(date_);
    setDatePickerMode(DatePickerMode::DateAndTime);
    wheelFilter_ = new WheelFilter(widget(), [this](int delta) {
        // One notch (120) is one day; scrolling down goes forward in time.
        wheelRemainder_ += delta;
        // Small deltas build up: three trackpad events of 50 make 150, giving one step and leaving
        // 30 for the next turn. Division truncates toward zero, so -150 likewise gives -1 and
        // leaves -30.
        const int steps = wheelRemainder_ / 120;
        wheelRemainder_ -= steps * 120;
        if (steps != 0) {
            stepDays(-steps);
        }
    });
    // Installed both on the calendar and on the viewport of its day grid, where wheel events over
    // the days arrive.
    calendar_->installEventFilter(wheelFilter_);
    if (auto* grid = calendar_->findChild<QAbstractItemView*>()) {
        grid->viewport()->installEventFilter(wheelFilter_);
    }
    // The keyboard stays with the field being edited, which hands the keys on to the picker
    // (and keeps Return for its Done).
    calendar_->setFocusPolicy(Qt::NoFocus);
    for (QWidget* child : calendar_->findChildren<QWidget*>()) {
        child->setFocusPolicy(Qt::NoFocus);
    }
}

// Disconnects the lambdas that capture this, so a signal sent while the child widgets are torn
// down does not reach a destroyed picker.
DatePicker::~DatePicker() {
    delete wheelFilter_;
    QObject::disconnect(calendar_, nullptr, widget(), nullptr);
    QObject::disconnect(time_, nullptr, widget(), nullptr);
}

void DatePicker::setDatePickerMode(DatePickerMode mode) {
    mode_ = mode;
    layoutSubviews();
}

void DatePicker::setDate(const QDateTime& date, bool) {
    // An invalid date is ignored and leaves the current value as it was.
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
    // An unchanged value sends nothing, so reselecting the current day is silent.
    if (date == date_) {
        return;
    }
    date_ = date;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void DatePicker::stepDays(int days) {
    userChanged(date_.addDays(days));
    // userChanged only stores date_; the calendar is then moved with setting_ raised so its
    // selectionChanged does not feed back into userChanged.
    setting_ = true;
    calendar_->setSelectedDate(date_.date());
    setting_ = false;
}

void DatePicker::stepMonths(int months) {
    // QDateTime::addMonths clamps to the end of a shorter month: 31 January plus one month gives
    // the last day of February.
    userChanged(date_.addMonths(months));
    setting_ = true;
    calendar_->setSelectedDate(date_.date());
    setting_ = false;
}

bool DatePicker::keyPressed(int key) {
    // Without a calendar on screen the keys are left to the caller.
    if (mode_ == DatePickerMode::Time || mode_ == DatePickerMode::CountDownTimer) {
        return false;
    }
    switch (key) {
    case Qt::Key_Left:
        stepDays(-1);
        return true;
    case Qt::Key_Right:
        stepDays(1);
        return true;
    case Qt::Key_Up:
        // Up and Down move a week, one row of the month grid.
        stepDays(-7);
        return true;
    case Qt::Key_Down:
        stepDays(7);
        return true;
    case Qt::Key_PageUp:
        stepMonths(-1);
        return true;
    case Qt::Key_PageDown:
        stepMonths(1);
        return true;
    default:
        return false;
    }
}

void DatePicker::layoutSubviews() {
    const QRect r = widget()->rect();
    const bool showCalendar =
        mode_ != DatePickerMode::Time && mode_ != DatePickerMode::CountDownTimer;
    const bool showTime = mode_ != DatePickerMode::Date;
    calendar_->setVisible(showCalendar);
    time_->setVisible(showTime);
    // With both shown, the time field takes a 30-pixel band at the bottom; alone it is centred
    // vertically. For a 216-high widget the calendar spans y 4 to 182 and the field sits at y 186,
    // or at y 93 when it shows alone.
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
