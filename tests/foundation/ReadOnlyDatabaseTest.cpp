/*
 * Checks ReadOnlyDatabase::open, which returns a raw sqlite3 handle that the caller closes, or
 * nullptr when it refuses. A database whose recent rows sit in its log, in a read-only folder, is
 * read through a snapshot kept under SnapshotFolder::location; a plain database is opened in
 * place. needsSnapshot reports which of the two applies. ReadOnlyTree fingerprints taken around
 * each read-only scope confirm that the source folder is left unchanged.
 */
#include "platform/foundation/ReadOnlyDatabase.h"

#include "platform/foundation/SnapshotFolder.h"

#include "tests/common/ReadOnlyTree.h"
#include "tests/common/TestSandbox.h"
#include "tests/common/WalDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Returns the row count of t, or -1 when the statement does not prepare or yields no row, so a
// missing table shows as a mismatch rather than a crash.
int countRows(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &st, nullptr) != SQLITE_OK) {
        return -1;
    }
    const int count = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return count;
}

} // namespace

// A copy taken while the phone used the database: two of three rows only in the log, on a
// read-only mount. All three are read and the folder stays exactly as it was.
TEST(ReadOnlyDatabase, ReadsRowsThatSitOnlyInTheLogAndLeavesTheFolderUntouched) {
    TestSandbox sandbox;
    const QString folder = sandbox.root() + QStringLiteral("/phone");
    const QString path = folder + QStringLiteral("/sms.db");
    // The first SQL ends up in the main file and the second only in the log; the one-row main-only
    // copy below bears this out.
    ASSERT_TRUE(
        buildWalDatabase(path, QStringLiteral("CREATE TABLE t(x); INSERT INTO t VALUES (1);"),
                         QStringLiteral("INSERT INTO t VALUES (2); INSERT INTO t VALUES (3);")));
    {
        // Without the log the database file alone holds the first row only.
        const QString mainOnly = sandbox.root() + QStringLiteral("/main-only.db");
        // QFile::copy copies only sms.db and not its -wal file, so this copy is the database
        // without its log.
        ASSERT_TRUE(QFile::copy(path, mainOnly));
        sqlite3* db = ReadOnlyDatabase::open(mainOnly);
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(countRows(db), 1);
        sqlite3_close_v2(db);
    }
    // The fingerprint is taken before ReadOnlyTree locks the folder and compared after its scope
    // ends, so any file created, changed or removed is caught.
    const auto before = ReadOnlyTree::fingerprint(folder);
    {
        const ReadOnlyTree readOnly(folder);
        EXPECT_TRUE(ReadOnlyDatabase::needsSnapshot(path));
        sqlite3* db = ReadOnlyDatabase::open(path);
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(countRows(db), 3);
        // The handle refuses writes, so the insert lands nowhere and the second connection still
        // counts three rows.
        EXPECT_NE(sqlite3_exec(db, "INSERT INTO t VALUES (4)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close_v2(db);
        // A second connection shares the snapshot.
        db = ReadOnlyDatabase::open(path);
        EXPECT_EQ(countRows(db), 3);
        sqlite3_close_v2(db);
    }
    EXPECT_EQ(ReadOnlyTree::fingerprint(folder), before);
}

TEST(ReadOnlyDatabase, OpensAPlainDatabaseInPlaceAndRefusesMissingFiles) {
    TestSandbox sandbox;
    const QString folder = sandbox.root() + QStringLiteral("/phone");
    const QString path = folder + QStringLiteral("/AddressBook.sqlitedb");
    QDir().mkpath(folder);
    sqlite3* build = nullptr;
    // The file is built with default rollback journaling and closed before the folder turns
    // read-only, so it has no log and needsSnapshot is false.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &build), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(build, "CREATE TABLE t(x); INSERT INTO t VALUES (1);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(build);
    const auto before = ReadOnlyTree::fingerprint(folder);
    {
        const ReadOnlyTree readOnly(folder);
        EXPECT_FALSE(ReadOnlyDatabase::needsSnapshot(path));
        sqlite3* db = ReadOnlyDatabase::open(path);
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(countRows(db), 1);
        sqlite3_close_v2(db);
        // A missing file, an empty path and a directory are all refused with nullptr.
        EXPECT_EQ(ReadOnlyDatabase::open(folder + QStringLiteral("/missing.db")), nullptr);
        EXPECT_EQ(ReadOnlyDatabase::open(QString()), nullptr);
        EXPECT_EQ(ReadOnlyDatabase::open(folder), nullptr);
    }
    EXPECT_EQ(ReadOnlyTree::fingerprint(folder), before);
    // Opening in place left no rollback journal beside the database.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
}

// The contact-name lookup matches handles with a LIKE against a parameter and binds a new address
// for every conversation; the statement must not be compiled again for each of them, whether the
// database is read in place or from a snapshot.
TEST(ReadOnlyDatabase, KeepsPlansAcrossBindings) {
    TestSandbox sandbox;
    const QString plain = sandbox.root() + QStringLiteral("/plain.db");
    const QString wal = sandbox.root() + QStringLiteral("/wal/sms.db");
    const QString schema =
        QStringLiteral("CREATE TABLE handle(id TEXT); INSERT INTO handle VALUES ('a@x'), ('b@x');");
    {
        sqlite3* build = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(plain).constData(), &build), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(build, schema.toUtf8().constData(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(build);
    }
    ASSERT_TRUE(
        buildWalDatabase(wal, schema, QStringLiteral("INSERT INTO handle VALUES ('c@x');")));

    for (const QString& path : {plain, wal}) {
        sqlite3* db = ReadOnlyDatabase::open(path);
        ASSERT_NE(db, nullptr) << path.toStdString();
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db, "SELECT rowid FROM handle WHERE id like ?", -1, &st, nullptr),
            SQLITE_OK);
        int found = 0;
        // SQLite's LIKE ignores ASCII case, so "A@X" matches a@x, "b@x" matches, and "nobody"
        // matches nothing: two hits.
        for (const char* address : {"A@X", "b@x", "nobody"}) {
            // SQLITE_STATIC lets SQLite use the text without copying it; the string literals
            // outlive the statement.
            sqlite3_bind_text(st, 1, address, -1, SQLITE_STATIC);
            found += sqlite3_step(st) == SQLITE_ROW ? 1 : 0;
            // The reset is needed before the next bind, because binding to a statement that has
            // been stepped and not reset fails.
            sqlite3_reset(st);
        }
        EXPECT_EQ(found, 2);
        // REPREPARE counts automatic recompiles, which a new binding can trigger when SQLite
        // judges its value could change the plan; zero means one plan served all three addresses.
        EXPECT_EQ(sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0), 0) << path.toStdString();
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
    }
}

// The snapshot holds a copy of the phone's messages: it lives in the application's cache folder,
// where a later start finds it if this process is killed, readable by its owner only, and never
// in the temporary folder.
TEST(ReadOnlyDatabase, KeepsSnapshotsPrivateInTheCacheFolder) {
    TestSandbox sandbox;
    const QString temporary = sandbox.root() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    // TMPDIR points into the sandbox, so any file the snapshot placed in the temporary folder
    // would make the isEmpty check below fail.
    qputenv("TMPDIR", temporary.toUtf8());
    const QString path = sandbox.root() + QStringLiteral("/phone/sms.db");
    ASSERT_TRUE(buildWalDatabase(path, QStringLiteral("CREATE TABLE t(x);"),
                                 QStringLiteral("INSERT INTO t VALUES (1);")));

    sqlite3* db = ReadOnlyDatabase::open(path);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(countRows(db), 1);

    const QDir snapshots(SnapshotFolder::location());
    // The cache location resolves inside the sandbox, so the one folder found must be this test's
    // snapshot.
    EXPECT_TRUE(snapshots.absolutePath().startsWith(sandbox.root()));
    const QStringList folders = snapshots.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    // The owner prefix built from this process's id is what lets a later start tell its own
    // folders from those of ended processes.
    EXPECT_TRUE(folders.first().startsWith(
        SnapshotFolder::ownerPrefix(QCoreApplication::applicationPid())));
    const QString folder = snapshots.filePath(folders.first());
    constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // The user bits are masked out because Qt sets them for the current user, here the owner; what
    // remains must be owner read, write and search only.
    EXPECT_EQ(QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              kOwnerOnly | QFile::ExeOwner);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    EXPECT_TRUE(files.contains(QStringLiteral("snapshot.db"))) << files.join(u' ').toStdString();
    for (const QString& file : files) {
        // Each file in the folder, the snapshot and any companion SQLite files alike, must be
        // owner read and write only, with no execute bit.
        EXPECT_EQ(QFileInfo(folder + u'/' + file).permissions() &
                      ~(QFile::ReadUser | QFile::WriteUser),
                  kOwnerOnly)
            << file.toStdString();
    }
    EXPECT_TRUE(QDir(temporary).isEmpty());
    sqlite3_close_v2(db);
    // TMPDIR is restored, or unset when it was empty or missing before, so later tests see the
    // usual temporary folder.
    if (oldTemporary.isEmpty()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", oldTemporary);
    }
}
