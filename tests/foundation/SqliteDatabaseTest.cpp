#include "platform/foundation/SqliteDatabase.h"

#include "platform/foundation/SnapshotFolder.h"
#include "platform/foundation/SqliteSnapshotStore.h"
#include "platform/foundation/SqliteStatement.h"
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

int countRows(const SqliteDatabase& db) {
    SqliteStatement st(db, QStringLiteral("SELECT count(*) FROM t"));
    return st.step() ? st.integer(0) : -1;
}

} // namespace

// A copy taken while the phone used the database: two of three rows only in the log, on a
// read-only mount. All three are read and the folder stays exactly as it was.
TEST(SqliteDatabase, ReadsRowsThatSitOnlyInTheLogAndLeavesTheFolderUntouched) {
    TestSandbox sandbox;
    const QString folder = sandbox.root() + QStringLiteral("/phone");
    const QString path = folder + QStringLiteral("/sms.db");
    ASSERT_TRUE(
        buildWalDatabase(path, QStringLiteral("CREATE TABLE t(x); INSERT INTO t VALUES (1);"),
                         QStringLiteral("INSERT INTO t VALUES (2); INSERT INTO t VALUES (3);")));
    {
        // Without the log the database file alone holds the first row only.
        const QString mainOnly = sandbox.root() + QStringLiteral("/main-only.db");
        ASSERT_TRUE(QFile::copy(path, mainOnly));
        SqliteDatabase db;
        ASSERT_TRUE(db.open(mainOnly));
        EXPECT_EQ(countRows(db), 1);
    }
    const auto before = ReadOnlyTree::fingerprint(folder);
    {
        const ReadOnlyTree readOnly(folder);
        EXPECT_TRUE(SqliteSnapshotStore::needsSnapshot(path));
        SqliteDatabase db;
        ASSERT_TRUE(db.open(path));
        EXPECT_EQ(countRows(db), 3);
        SqliteStatement insert(db, QStringLiteral("INSERT INTO t VALUES (4)"));
        EXPECT_FALSE(insert.step());
        EXPECT_TRUE(insert.failed());
        insert.finalize();
        EXPECT_EQ(countRows(db), 3);
        // A second connection shares the snapshot.
        SqliteDatabase second;
        ASSERT_TRUE(second.open(path));
        EXPECT_EQ(countRows(second), 3);
    }
    EXPECT_EQ(ReadOnlyTree::fingerprint(folder), before);
}

TEST(SqliteDatabase, OpensAPlainDatabaseInPlaceAndRefusesMissingFiles) {
    TestSandbox sandbox;
    const QString folder = sandbox.root() + QStringLiteral("/phone");
    const QString path = folder + QStringLiteral("/AddressBook.sqlitedb");
    QDir().mkpath(folder);
    sqlite3* build = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &build), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(build, "CREATE TABLE t(x); INSERT INTO t VALUES (1);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(build);
    const auto before = ReadOnlyTree::fingerprint(folder);
    {
        const ReadOnlyTree readOnly(folder);
        EXPECT_FALSE(SqliteSnapshotStore::needsSnapshot(path));
        SqliteDatabase db;
        ASSERT_TRUE(db.open(path));
        EXPECT_TRUE(db.openErrorMessage().isEmpty());
        EXPECT_EQ(countRows(db), 1);
        db.close();
        for (const QString& refused : {folder + QStringLiteral("/missing.db"), QString(), folder}) {
            EXPECT_FALSE(db.open(refused)) << refused.toStdString();
            EXPECT_FALSE(db.isOpen());
            EXPECT_EQ(db.openErrorMessage(), QStringLiteral("unable to open database file"));
        }
    }
    EXPECT_EQ(ReadOnlyTree::fingerprint(folder), before);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
}

// The contact-name lookup matches handles with a LIKE against a parameter and binds a new address
// for every conversation; the statement must not be compiled again for each of them, whether the
// database is read in place or from a snapshot.
TEST(SqliteDatabase, KeepsPlansAcrossBindings) {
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
        SqliteDatabase db;
        ASSERT_TRUE(db.open(path)) << path.toStdString();
        SqliteStatement st(db, QStringLiteral("SELECT rowid FROM handle WHERE id like ?"));
        ASSERT_TRUE(st.isValid());
        int found = 0;
        for (const char* address : {"A@X", "b@x", "nobody"}) {
            st.bindText(1, QString::fromLatin1(address));
            found += st.step() ? 1 : 0;
            st.reset();
        }
        EXPECT_EQ(found, 2);
        EXPECT_EQ(st.recompileCount(), 0) << path.toStdString();
    }
}

// The snapshot holds a copy of the phone's messages: it lives in the application's cache folder,
// where a later start finds it if this process is killed, readable by its owner only, and never
// in the temporary folder.
TEST(SqliteDatabase, KeepsSnapshotsPrivateInTheCacheFolder) {
    TestSandbox sandbox;
    const QString temporary = sandbox.root() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.toUtf8());
    const QString path = sandbox.root() + QStringLiteral("/phone/sms.db");
    ASSERT_TRUE(buildWalDatabase(path, QStringLiteral("CREATE TABLE t(x);"),
                                 QStringLiteral("INSERT INTO t VALUES (1);")));

    SqliteDatabase db;
    ASSERT_TRUE(db.open(path));
    EXPECT_EQ(countRows(db), 1);

    const QDir snapshots(SnapshotFolder::location());
    EXPECT_TRUE(snapshots.absolutePath().startsWith(sandbox.root()));
    const QStringList folders = snapshots.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(folders.first().startsWith(
        SnapshotFolder::ownerPrefix(QCoreApplication::applicationPid())));
    const QString folder = snapshots.filePath(folders.first());
    constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
    EXPECT_EQ(QFileInfo(folder).permissions() &
                  ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              kOwnerOnly | QFile::ExeOwner);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    EXPECT_TRUE(files.contains(QStringLiteral("snapshot.db"))) << files.join(u' ').toStdString();
    for (const QString& file : files) {
        EXPECT_EQ(QFileInfo(folder + u'/' + file).permissions() &
                      ~(QFile::ReadUser | QFile::WriteUser),
                  kOwnerOnly)
            << file.toStdString();
    }
    EXPECT_TRUE(QDir(temporary).isEmpty());
    db.close();
    if (oldTemporary.isEmpty()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", oldTemporary);
    }
}
