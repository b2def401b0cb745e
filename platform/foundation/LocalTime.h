#pragma once

#include <QString>
#include <QTimeZone>
#include <QtGlobal>
#include <optional>

// Local time of a stored moment, with the zone's offset at that moment rather than now: a July
// message exported in December keeps its summer-time hour. Used for header dates and for the
// date-range filter of every export.
//
// Only moments of the years 0000 to 9999 are dates here: a stored value outside them (a damaged
// row, a date in other units) is an unknown date, never a wrapped-around one.
class LocalTime {
public:
    static constexpr qint64 kEarliestSeconds = -62167219200; // 0000-01-01 00:00:00 UTC
    static constexpr qint64 kLatestSeconds = 253402300799;   // 9999-12-31 23:59:59 UTC

    static bool holds(qint64 utcSeconds) {
        return utcSeconds >= kEarliestSeconds && utcSeconds <= kLatestSeconds;
    }
    // The local zone's offset from UTC, in seconds, at the given moment (seconds since 1970);
    // 0 for a moment it does not hold.
    static int offsetAt(qint64 utcSeconds);
    // The moment plus its own offset: local wall-clock seconds since 1970; nothing for a moment
    // it does not hold.
    static std::optional<qint64> localSeconds(qint64 utcSeconds);
    // "yyyy-MM-dd HH:mm:ss" of the moment's local time; a null string for a moment it does not
    // hold.
    static QString dateText(qint64 utcSeconds);

    // Pins the zone for the whole process (tests); an invalid zone returns to the system's.
    static void setTimeZone(const QTimeZone& zone);
};
