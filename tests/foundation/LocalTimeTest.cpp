#include "platform/foundation/LocalTime.h"

#include "platform/foundation/SqliteDatabase.h"
#include "platform/foundation/SqliteStatement.h"
#include "tests/common/PinnedTimeZone.h"
#include "tests/common/TestSandbox.h"

#include <QFile>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>
#include <utility>

TEST(LocalTime, EveryMomentTakesTheOffsetOfItsOwnDate) {
    const PinnedTimeZone zone("Europe/Berlin");
    const struct {
        qint64 utc;
        const char* local;
    } cases[] = {
        {1342353600, "2012-07-15 14:00:00"}, // summer time
        {1355572800, "2012-12-15 13:00:00"}, // winter time
        {1332637199, "2012-03-25 01:59:59"}, // last second before the clocks go forward
        {1332637200, "2012-03-25 03:00:00"},
        {1351385999, "2012-10-28 02:59:59"}, // last second of summer time
        {1351386000, "2012-10-28 02:00:00"},
        {-1, "1970-01-01 00:59:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalTime::dateText(c.utc), QString::fromLatin1(c.local)) << c.utc;
    }
}

TEST(LocalTime, SqlFunctionShiftsEachRowByItsOwnOffset) {
    const PinnedTimeZone zone("Europe/Berlin");
    TestSandbox sandbox;
    const QString path = sandbox.root() + QStringLiteral("/t.db");
    sqlite3* build = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &build), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(build,
                           "CREATE TABLE m(d INTEGER); INSERT INTO m VALUES (1342353600), "
                           "(1355572800), (NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(build);

    SqliteDatabase db;
    ASSERT_TRUE(db.open(path));
    SqliteStatement st(db, QStringLiteral("SELECT datetime(localseconds(d),'unixepoch'), "
                                          "localseconds(d) - d FROM m ORDER BY rowid"));
    ASSERT_TRUE(st.isValid());
    QStringList rows;
    while (st.step()) {
        rows.append(st.isNull(0) ? QStringLiteral("null")
                                 : QStringLiteral("%1 %2").arg(*st.text(0)).arg(st.integer(1)));
    }
    EXPECT_EQ(rows,
              (QStringList{QStringLiteral("2012-07-15 14:00:00 7200"),
                           QStringLiteral("2012-12-15 13:00:00 3600"), QStringLiteral("null")}));
}

// Offsets are remembered per day: a day with a change must still give each moment its own
// offset whatever the order of the questions, and a new zone or TZ must not see old answers.
TEST(LocalTime, RememberedDaysFollowChangesOfTheDayAndOfTheZone) {
    const qint64 summer = 1342353600; // 2012-07-15 12:00 UTC
    {
        const PinnedTimeZone zone("Europe/Berlin");
        const struct {
            qint64 utc;
            int offset;
        } cases[] = {
            {1332716400, 7200},     // 2012-03-25 23:00 UTC, after the clocks went forward
            {1332635400, 3600},     // 00:30 UTC the same day, before
            {1332637200, 7200},     // the moment of the change
            {1332637200 - 1, 3600}, // the second before it
            {summer, 7200},         {summer + 3600, 7200},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(LocalTime::offsetAt(c.utc), c.offset) << c.utc;
        }
    }
    {
        const PinnedTimeZone zone("Asia/Tokyo");
        EXPECT_EQ(LocalTime::offsetAt(summer), 9 * 3600);
    }
    // The system's zone, as TZ names it.
    const QByteArray oldTz = qgetenv("TZ");
    LocalTime::setTimeZone(QTimeZone());
    for (const auto& [tz, offset] :
         {std::pair{"America/New_York", -4 * 3600}, {"UTC", 0}, {"Asia/Kolkata", 19800}}) {
        qputenv("TZ", tz);
        tzset();
        EXPECT_EQ(LocalTime::offsetAt(summer), offset) << tz;
        EXPECT_EQ(LocalTime::offsetAt(summer + 60), offset) << tz;
    }
    qputenv("TZ", oldTz);
    tzset();
    LocalTime::setTimeZone(QTimeZone::utc());
}

// A stored date past the years 0000 to 9999 (the largest integer, a real beyond the integers,
// nanoseconds read as seconds) is an unknown date, never a wrapped-around one: east of UTC the
// offset would carry the largest integer over.
TEST(LocalTime, DatesTheClockCannotHoldAreUnknown) {
    const PinnedTimeZone zone("Asia/Tokyo");
    const qint64 kMax = std::numeric_limits<qint64>::max();
    const qint64 kMin = std::numeric_limits<qint64>::min();
    for (const qint64 utc : {kMax, kMin, LocalTime::kLatestSeconds + 1,
                             LocalTime::kEarliestSeconds - 1, qint64(600000000000000000)}) {
        EXPECT_EQ(LocalTime::offsetAt(utc), 0) << utc;
        EXPECT_FALSE(LocalTime::localSeconds(utc).has_value()) << utc;
        EXPECT_TRUE(LocalTime::dateText(utc).isNull()) << utc;
    }
    EXPECT_EQ(LocalTime::dateText(LocalTime::kLatestSeconds - 86400),
              QStringLiteral("9999-12-31 08:59:59"));
    EXPECT_EQ(LocalTime::localSeconds(LocalTime::kEarliestSeconds),
              LocalTime::kEarliestSeconds + LocalTime::offsetAt(LocalTime::kEarliestSeconds));

    TestSandbox sandbox;
    const QString path = sandbox.root() + QStringLiteral("/empty.db");
    {
        sqlite3* build = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &build), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(build, "CREATE TABLE e(x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(build);
    }
    SqliteDatabase db;
    ASSERT_TRUE(db.open(path));
    SqliteStatement st(
        db, QStringLiteral(
                "SELECT quote(localseconds(v)), quote(datetime(localseconds(v), 'unixepoch')) "
                "FROM (SELECT 9223372036854775807 AS v UNION ALL SELECT "
                "9223372036854775807 + 978307200 UNION ALL SELECT -9223372036854775808 UNION "
                "ALL SELECT 1e300 UNION ALL SELECT -1e300 UNION ALL SELECT 9.3e18 UNION ALL "
                "SELECT 1342353600.5)"));
    ASSERT_TRUE(st.isValid());
    QStringList rows;
    while (st.step()) {
        rows.append(QStringLiteral("%1 %2").arg(*st.text(0), *st.text(1)));
    }
    const QString unknown = QStringLiteral("NULL NULL");
    EXPECT_EQ(rows, (QStringList{unknown, unknown, unknown, unknown, unknown, unknown,
                                 QStringLiteral("1342386000 '2012-07-15 21:00:00'")}));
}
