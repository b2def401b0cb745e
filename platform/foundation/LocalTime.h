#pragma once

#include <QString>
#include <QTimeZone>
#include <QtGlobal>

struct sqlite3;

// Local time of a stored moment, with the zone's offset at that moment rather than now: a July
// message exported in December keeps its summer-time hour. Used for header dates and for the
// date-range filter of every export.
class LocalTime {
public:
    // The local zone's offset from UTC, in seconds, at the given moment (seconds since 1970).
    static int offsetAt(qint64 utcSeconds);
    // The moment plus its own offset: local wall-clock seconds since 1970.
    static qint64 localSeconds(qint64 utcSeconds) { return utcSeconds + offsetAt(utcSeconds); }
    // "yyyy-MM-dd HH:mm:ss" of the moment's local time.
    static QString dateText(qint64 utcSeconds);

    // Adds the SQL function localseconds(x) to a connection: x (seconds since 1970) plus the
    // offset at x, as an integer; NULL stays NULL. Statements use it in place of a fixed
    // offset, in the filter and inside datetime(..., 'unixepoch') for the shown date.
    static bool installSqlFunction(sqlite3* db);

    // Pins the zone for the whole process (tests); an invalid zone returns to the system's.
    static void setTimeZone(const QTimeZone& zone);
};
