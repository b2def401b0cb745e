#include "platform/foundation/SqliteStatementCache.h"

#include "platform/foundation/SqliteDatabase.h"
#include "platform/foundation/SqliteStatement.h"
#include "tests/common/TestSandbox.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A small database file, and a connection that writes to it beside the read-only one.
struct DatabaseFile {
    DatabaseFile() : path(sandbox.root() + QStringLiteral("/cache.db")) {
        sqlite3_open(QFile::encodeName(path).constData(), &writer);
        run("CREATE TABLE t(x); INSERT INTO t VALUES (1), (2), (3);");
    }
    ~DatabaseFile() { sqlite3_close_v2(writer); }
    int run(const char* sql) { return sqlite3_exec(writer, sql, nullptr, nullptr, nullptr); }
    TestSandbox sandbox;
    QString path;
    sqlite3* writer = nullptr;
};

const QString kRows = QStringLiteral("SELECT x FROM t WHERE x >= ? ORDER BY x");

} // namespace

// A statement handed back is the one the next use of the same text gets, from its first row and
// with nothing bound; two uses at once get two statements that do not disturb each other.
TEST(SqliteStatementCache, ReusesAStatementOnlyOnceItIsHandedBack) {
    DatabaseFile file;
    SqliteDatabase db;
    ASSERT_TRUE(db.open(file.path));
    SqliteStatementCache cache(db);
    std::unique_ptr<SqliteStatement> first = cache.take(kRows);
    std::unique_ptr<SqliteStatement> second = cache.take(kRows);
    ASSERT_TRUE(first->isValid());
    ASSERT_NE(first.get(), second.get());
    first->bindInt(1, 2);
    second->bindInt(1, 3);
    ASSERT_TRUE(first->step());
    ASSERT_TRUE(second->step());
    EXPECT_EQ(first->integer(0), 2);
    EXPECT_EQ(second->integer(0), 3);
    ASSERT_TRUE(first->step());
    EXPECT_EQ(first->integer(0), 3);

    SqliteStatement* const kept = first.get();
    cache.give(kRows, std::move(first));
    std::unique_ptr<SqliteStatement> again = cache.take(kRows);
    EXPECT_EQ(again.get(), kept);
    // Unbound, "x >= NULL" matches nothing: the earlier binding is gone.
    EXPECT_FALSE(again->step());
    again->reset();
    again->bindInt(1, 1);
    ASSERT_TRUE(again->step());
    EXPECT_EQ(again->integer(0), 1);
    cache.give(kRows, std::move(again));

    // A statement that did not prepare is not kept: the next use prepares again.
    const QString later = QStringLiteral("SELECT y FROM u");
    std::unique_ptr<SqliteStatement> invalid = cache.take(later);
    EXPECT_FALSE(invalid->isValid());
    cache.give(later, std::move(invalid));
    second.reset(); // its read transaction would keep the writer out
    ASSERT_EQ(file.run("CREATE TABLE u(y)"), SQLITE_OK);
    EXPECT_TRUE(cache.take(later)->isValid());
}

// Without a cache (no open connection) a lease holds a statement that does nothing.
TEST(SqliteStatementCache, ALeaseWithoutACacheIsInvalid) {
    const SqliteStatementCache::Lease lease(nullptr, kRows);
    EXPECT_FALSE(lease->isValid());
    EXPECT_FALSE(lease->step());
}
