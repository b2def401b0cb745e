#include "platform/foundation/SqliteGuard.h"

#include "platform/foundation/ReadOnlyDatabase.h"
#include "tests/common/TestSandbox.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {
struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
};

struct Statement {
    Statement(sqlite3* db, const char* sql) {
        rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    sqlite3_stmt* stmt = nullptr;
    int rc = SQLITE_OK;
};
} // namespace

TEST(SqliteGuard, RefusesViewsFifosAndRunawayStatements) {
    TestSandbox sandbox;
    const QString path = sandbox.root() + QStringLiteral("/guarded.db");
    {
        Connection writer;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &writer.db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(writer.db,
                               "CREATE TABLE t (a);"
                               "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                               "LIMIT 1000) INSERT INTO t SELECT n FROM r;"
                               "CREATE VIEW v AS WITH RECURSIVE r(n) AS "
                               "(SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    Connection reader{ReadOnlyDatabase::open(path)};
    ASSERT_NE(reader.db, nullptr);

    Statement table(reader.db, "SELECT a FROM t");
    ASSERT_EQ(table.rc, SQLITE_OK);
    EXPECT_EQ(SqliteGuard::step(table.stmt), SQLITE_ROW);
    EXPECT_EQ(Statement(reader.db, "SELECT n FROM v").rc, SQLITE_AUTH);

    const auto limit = SqliteGuard::stepTimeLimit();
    SqliteGuard::setStepTimeLimit(std::chrono::milliseconds(200));
    // 10^12 rows to count.
    Statement runaway(reader.db, "SELECT count(*) FROM t a, t b, t c, t d");
    ASSERT_EQ(runaway.rc, SQLITE_OK);
    EXPECT_EQ(SqliteGuard::step(runaway.stmt), SQLITE_INTERRUPT);
    EXPECT_TRUE(SqliteGuard::lastStepTimedOut());
    SqliteGuard::setStepTimeLimit(limit);
    sqlite3_reset(table.stmt);
    EXPECT_EQ(SqliteGuard::step(table.stmt), SQLITE_ROW);
    EXPECT_FALSE(SqliteGuard::lastStepTimedOut());

    const QString fifo = sandbox.root() + QStringLiteral("/fifo.db");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ReadOnlyDatabase::open(fifo), nullptr);
    // A FIFO beside a database as its log would block the snapshot's copy.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path + QStringLiteral("-wal")).constData(), 0600), 0);
    EXPECT_EQ(ReadOnlyDatabase::open(path), nullptr);
}
