/*
 * Checks three refusals through SqliteDatabase and SqliteStatement: a statement over an endless
 * recursive view does not prepare, and a statement that runs past the step time limit fails with
 * lastStepTimedOut set. The third is that a FIFO cannot be opened either as the database or as its
 * -wal file. The time limit is global, so the test saves it, restores it, and then steps again,
 * expecting success with the timeout flag cleared.
 */
#include "platform/foundation/SqliteGuard.h"

#include "platform/foundation/SqliteDatabase.h"
#include "platform/foundation/SqliteStatement.h"
#include "tests/common/TestSandbox.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

TEST(SqliteGuard, RefusesViewsFifosAndRunawayStatements) {
    TestSandbox sandbox;
    const QString path = sandbox.root() + QStringLiteral("/guarded.db");
    {
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
        // t gets rows 1 to 1000 from a recursive CTE with a LIMIT; the view's CTE has no LIMIT, so
        // reading it would never end.
        ASSERT_EQ(sqlite3_exec(writer,
                               "CREATE TABLE t (a);"
                               "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                               "LIMIT 1000) INSERT INTO t SELECT n FROM r;"
                               "CREATE VIEW v AS WITH RECURSIVE r(n) AS "
                               "(SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(writer);
    }
    SqliteDatabase reader;
    ASSERT_TRUE(reader.open(path));

    SqliteStatement table(reader, QStringLiteral("SELECT a FROM t"));
    ASSERT_TRUE(table.isValid());
    EXPECT_TRUE(table.step());
    // The endless view is refused before it runs.
    EXPECT_FALSE(SqliteStatement(reader, QStringLiteral("SELECT n FROM v")).isValid());

    const auto limit = SqliteGuard::stepTimeLimit();
    SqliteGuard::setStepTimeLimit(std::chrono::milliseconds(200));
    // 10^12 rows to count.
    SqliteStatement runaway(reader, QStringLiteral("SELECT count(*) FROM t a, t b, t c, t d"));
    ASSERT_TRUE(runaway.isValid());
    EXPECT_FALSE(runaway.step());
    EXPECT_TRUE(runaway.failed());
    EXPECT_TRUE(SqliteGuard::lastStepTimedOut());
    SqliteGuard::setStepTimeLimit(limit);
    // table was stepped once already; reset restarts it so that a fresh step runs under the
    // restored limit.
    table.reset();
    EXPECT_TRUE(table.step());
    EXPECT_FALSE(SqliteGuard::lastStepTimedOut());

    const QString fifo = sandbox.root() + QStringLiteral("/fifo.db");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    SqliteDatabase other;
    EXPECT_FALSE(other.open(fifo));
    // A FIFO beside a database as its log would block the snapshot's copy.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path + QStringLiteral("-wal")).constData(), 0600), 0);
    EXPECT_FALSE(other.open(path));
}
