#include "platform/foundation/SqliteReadScope.h"

#include "platform/foundation/SqliteDatabase.h"
#include "platform/foundation/SqliteStatement.h"
#include "tests/common/TestSandbox.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

int countRows(const SqliteDatabase& db) {
    SqliteStatement st(db, QStringLiteral("SELECT count(*) FROM t"));
    return st.step() ? st.integer(0) : -1;
}

int insertRow(sqlite3* writer) {
    return sqlite3_exec(writer, "INSERT INTO t VALUES (2)", nullptr, nullptr, nullptr);
}

} // namespace

// A run reads one state of the database: while its scope lives, the connections it read through
// keep their read transaction (a writer elsewhere cannot change the file under it), nested scopes
// and a connection closed halfway change nothing, and the end lets go, so later reads see the
// file as it is now.
TEST(SqliteReadScope, HoldsOneReadTransactionPerConnectionUntilTheOutermostScopeEnds) {
    TestSandbox sandbox;
    const QString path = sandbox.root() + QStringLiteral("/plain.db");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "CREATE TABLE t(x); INSERT INTO t VALUES (1);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);

    SqliteDatabase db;
    ASSERT_TRUE(db.open(path));
    // Without a scope every statement lets go of the file at its end.
    EXPECT_EQ(countRows(db), 1);
    ASSERT_EQ(insertRow(writer), SQLITE_OK);
    EXPECT_EQ(countRows(db), 2);
    {
        const SqliteReadScope run;
        EXPECT_EQ(countRows(db), 2);
        {
            const SqliteReadScope nested;
            SqliteDatabase closedHalfway;
            ASSERT_TRUE(closedHalfway.open(path));
            EXPECT_EQ(countRows(closedHalfway), 2);
            closedHalfway.close();
        }
        EXPECT_EQ(insertRow(writer), SQLITE_BUSY);
        EXPECT_EQ(countRows(db), 2);
    }
    EXPECT_EQ(insertRow(writer), SQLITE_OK);
    EXPECT_EQ(countRows(db), 3);
    sqlite3_close(writer);
}
