#include "platform/foundation/SqliteDatabase.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/LocalTime.h"
#include "platform/foundation/SqliteGuard.h"
#include "platform/foundation/SqliteReadScope.h"
#include "platform/foundation/SqliteSnapshotStore.h"

#include <QFile>
#include <cmath>
#include <sqlite3.h>

namespace {

// localseconds(x): x (seconds since 1970) plus the local zone's offset at x, as an integer; NULL
// stays NULL, and so does a value that is no date here. Statements use it in place of a fixed
// offset, in the date filter and inside datetime(..., 'unixepoch') for the shown date.
void localSecondsFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // A sum past the integers turns real in SQLite, and SQLite clamps a real to the integers:
    // test the real itself, so a clamped value never passes for a date.
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        const double seconds = sqlite3_value_double(argv[0]);
        if (!std::isfinite(seconds) || seconds < double(LocalTime::kEarliestSeconds) ||
            seconds > double(LocalTime::kLatestSeconds)) {
            sqlite3_result_null(context);
            return;
        }
    }
    const std::optional<qint64> local = LocalTime::localSeconds(sqlite3_value_int64(argv[0]));
    if (local) {
        sqlite3_result_int64(context, *local);
    } else {
        sqlite3_result_null(context);
    }
}

sqlite3* openWith(const QString& path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

sqlite3* openReadOnly(const QString& path) {
    // An empty name would give a private temporary database instead of a failure.
    // Only regular files: a FIFO would block the opener (or the snapshot's copy) for good.
    if (!FileManager::isRegularFile(path)) {
        return nullptr;
    }
    if (!SqliteSnapshotStore::needsSnapshot(path)) {
        return openWith(path, SQLITE_OPEN_READONLY);
    }
    const QString snapshot = SqliteSnapshotStore::snapshotOf(path);
    if (snapshot.isEmpty()) {
        return nullptr;
    }
    // Read-write on our own copy, so SQLite may replay the log or roll back a journal;
    // query_only keeps every statement from changing it.
    sqlite3* db = openWith(snapshot, SQLITE_OPEN_READWRITE);
    if (db != nullptr) {
        sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    }
    return db;
}

} // namespace

SqliteDatabase::~SqliteDatabase() {
    close();
}

bool SqliteDatabase::open(const QString& path) {
    close();
    openError_.clear();
    db_ = openReadOnly(path);
    if (db_ == nullptr) {
        openError_ = QString::fromLatin1(sqlite3_errstr(SQLITE_CANTOPEN));
        return false;
    }
    // A plan never depends on a bound value: otherwise a LIKE against a parameter makes SQLite
    // compile its statement again on the first step after every new binding.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    sqlite3_create_function_v2(db_, "localseconds", 1, SQLITE_UTF8, nullptr, &localSecondsFunction,
                               nullptr, nullptr, nullptr);
    SqliteGuard::install(db_);
    return true;
}

void SqliteDatabase::close() {
    if (db_ != nullptr) {
        SqliteReadScope::forget(db_);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

int SqliteDatabase::lastResultCode() const {
    return db_ != nullptr ? sqlite3_errcode(db_) : SQLITE_MISUSE;
}
