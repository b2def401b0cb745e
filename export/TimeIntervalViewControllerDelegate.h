#pragma once

#include <QDateTime>

// What the date-range screen reports to the export screen when the user leaves it: the range
// (first and last day) and whether it applies.
class TimeIntervalViewControllerDelegate {
public:
    virtual ~TimeIntervalViewControllerDelegate() = default;
    virtual void setFromDate(const QDateTime& fromDate) = 0;
    virtual void setToDate(const QDateTime& toDate) = 0;
    virtual void setDateSelector(bool dateSelector) = 0;
};
