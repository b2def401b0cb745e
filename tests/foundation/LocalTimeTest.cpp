#include "platform/foundation/LocalTime.h"

#include "platform/foundation/ReadOnlyDatabase.h"
#include "tests/common/PinnedTimeZone.h"
#include "tests/common/TestSandbox.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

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

    sqlite3* db = ReadOnlyDatabase::open(path);
    ASSERT_NE(db, nullptr);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT datetime(localseconds(d),'unixepoch'), localseconds(d) "
                                 "- d FROM m ORDER BY rowid",
                                 -1, &st, nullptr),
              SQLITE_OK);
    QStringList rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        rows.append(sqlite3_column_type(st, 0) == SQLITE_NULL
                        ? QStringLiteral("null")
                        : QStringLiteral("%1 %2")
                              .arg(QString::fromUtf8(
                                  reinterpret_cast<const char*>(sqlite3_column_text(st, 0))))
                              .arg(sqlite3_column_int(st, 1)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(rows,
              (QStringList{QStringLiteral("2012-07-15 14:00:00 7200"),
                           QStringLiteral("2012-12-15 13:00:00 3600"), QStringLiteral("null")}));
}
