#pragma once

#include <QDateTime>
#include <QString>

enum class DateFormatterStyle { None = 0, Short, Medium, Long, Full };

// Dates as text in the user's locale (LC_ALL / LC_TIME / LANG), by date style and time style.
class DateFormatter {
public:
    DateFormatterStyle dateStyle() const { return dateStyle_; }
    void setDateStyle(DateFormatterStyle style) { dateStyle_ = style; }
    DateFormatterStyle timeStyle() const { return timeStyle_; }
    void setTimeStyle(DateFormatterStyle style) { timeStyle_ = style; }

    // Empty for an invalid date or when both styles are None.
    QString stringFromDate(const QDateTime& date) const;

private:
    DateFormatterStyle dateStyle_ = DateFormatterStyle::None;
    DateFormatterStyle timeStyle_ = DateFormatterStyle::None;
};
