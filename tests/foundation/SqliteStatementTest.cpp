/*
 * Checks SqliteStatement's strict UTF-8 decoding against a table of byte strings, and how
 * statements on a SqliteDatabase report failures through its problem sink. The second test builds
 * a 1000-row table and a view with the raw sqlite3 API. It then opens the file through
 * SqliteDatabase with a sink that appends each SqliteProblem to a vector, and checks the vector's
 * length and kinds after each statement. Around one runaway query it shortens SqliteGuard's step
 * time limit and then puts the old limit back.
 */
#include "platform/foundation/SqliteStatement.h"

#include "platform/foundation/SqliteDatabase.h"
#include "platform/foundation/SqliteGuard.h"
#include "tests/common/TestSandbox.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

// Strict decoding: a text column is either exactly its UTF-8 text or no text at all.
TEST(SqliteStatement, DecodesOnlyWellFormedUtf8AndKeepsALeadingByteOrderMark) {
    // An empty expected value means decoding must fail; an empty byte array must still decode to
    // an empty string, not to no value.
    const struct {
        QByteArray bytes;
        std::optional<QString> expected;
    } cases[] = {
        {QByteArray(), QString()},
        {QByteArray("plain text"), QStringLiteral("plain text")},
        {QByteArray("Sì, perfetto! \xF0\x9F\x98\x80"), QStringLiteral("Sì, perfetto! \U0001F600")},
        {QByteArray("\xEF\xBB\xBFhi"), QStringLiteral("\uFEFFhi")},
        {QByteArray("\xEF\xBB\xBF"), QStringLiteral("\uFEFF")},
        {QByteArray("a\xEF\xBB\xBF"), QStringLiteral("a\uFEFF")},
        {QByteArray("\xEF\xBB\xBF\xFF"), std::nullopt},
        {QByteArray("\xED\xA0\x80"), std::nullopt},     // an encoded surrogate
        {QByteArray("\xC0\xAF"), std::nullopt},         // overlong
        {QByteArray("\xF4\x90\x80\x80"), std::nullopt}, // above U+10FFFF
        {QByteArray("cut \xE2\x82"), std::nullopt},     // truncated sequence
        {QByteArray("\x80 stray"), std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<QString> decoded = SqliteStatement::decodeUtf8(c.bytes);
        // Presence is compared first so a wrong verdict is reported without dereferencing either
        // optional; the hex of the input names the failing case.
        EXPECT_EQ(decoded.has_value(), c.expected.has_value()) << c.bytes.toHex().constData();
        if (decoded && c.expected) {
            EXPECT_EQ(*decoded, *c.expected) << c.bytes.toHex().constData();
        }
    }
}

// The owner hears of every failed prepare and step through its sink, told apart by kind; the
// statement stays usable as an invalid or finished one.
TEST(SqliteStatement, ReportsProblemsToTheConnectionsSink) {
    TestSandbox sandbox;
    const QString path = sandbox.root() + QStringLiteral("/problems.db");
    {
        // The fixture is written through the raw C API in its own scope, so that connection is
        // closed before SqliteDatabase opens the file; the recursive query inserts the values 1 to
        // 1000.
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(writer,
                               "CREATE TABLE t (a);"
                               "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                               "LIMIT 1000) INSERT INTO t SELECT n FROM r;"
                               "CREATE VIEW v AS SELECT a FROM t;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(writer);
    }
    SqliteDatabase db;
    std::vector<SqliteProblem> problems;
    db.setProblemSink([&](const SqliteProblem& problem) { problems.push_back(problem); });
    ASSERT_TRUE(db.open(path));

    // A read from the view fails to prepare even though the view exists, and is reported as
    // ReadsView rather than as a generic prepare failure.
    SqliteStatement view(db, QStringLiteral("SELECT a FROM v"));
    EXPECT_FALSE(view.isValid());
    SqliteStatement missing(db, QStringLiteral("SELECT a FROM u"));
    EXPECT_FALSE(missing.isValid());
    // Stepping an invalid statement returns false without counting as a failure, and it adds no
    // third problem.
    EXPECT_FALSE(missing.step());
    EXPECT_FALSE(missing.failed());
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].kind, SqliteProblem::Kind::ReadsView);
    EXPECT_EQ(problems[1].kind, SqliteProblem::Kind::PrepareFailed);
    EXPECT_TRUE(problems[1].message.contains(QStringLiteral("no such table")));

    const auto limit = SqliteGuard::stepTimeLimit();
    // The limit is set through a static call, so it holds for every statement in the process until
    // it is restored below.
    SqliteGuard::setStepTimeLimit(std::chrono::milliseconds(200));
    // 10^12 rows to count.
    SqliteStatement runaway(db, QStringLiteral("SELECT count(*) FROM t a, t b, t c, t d"));
    EXPECT_FALSE(runaway.step());
    EXPECT_TRUE(runaway.failed());
    SqliteGuard::setStepTimeLimit(limit);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[2].kind, SqliteProblem::Kind::StepTimedOut);
    EXPECT_EQ(problems[2].timeLimit, std::chrono::milliseconds(200));

    // Rows 1 to 1000 in descending order put 1000 first; a normal query leaves the problem count
    // at three.
    SqliteStatement rows(db, QStringLiteral("SELECT a FROM t ORDER BY a DESC"));
    ASSERT_TRUE(rows.step());
    EXPECT_FALSE(rows.failed());
    EXPECT_EQ(rows.integer64(0), 1000);
    EXPECT_EQ(problems.size(), 3u);
}
