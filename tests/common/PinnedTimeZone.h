#pragma once

#include "platform/foundation/LocalTime.h"

#include <QTimeZone>

// Pins the local zone for one test; every test otherwise runs in UTC (TestMain).
class PinnedTimeZone {
public:
    explicit PinnedTimeZone(const QTimeZone& zone) { LocalTime::setTimeZone(zone); }
    explicit PinnedTimeZone(const char* ianaId) : PinnedTimeZone(QTimeZone(ianaId)) {}
    ~PinnedTimeZone() { LocalTime::setTimeZone(QTimeZone::utc()); }
    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;
};
