/*
 * Owns one connection opened read-only. open first closes any earlier connection, and the
 * destructor closes the last one.
 */
#include "export/SqliteDatabase.h"

#include <sqlite3.h>

SqliteDatabase::~SqliteDatabase() {
    close();
}

bool SqliteDatabase::open(const QString& path) {
    close();
    openError_.clear();
    // An empty name would give a private temporary database instead of a failure.
    if (path.isEmpty()) {
        openError_ = QString::fromLatin1(sqlite3_errstr(SQLITE_CANTOPEN));
        return false;
    }
    sqlite3* db = nullptr;
    const QByteArray name = path.toUtf8();
    // Without the create flag, a missing file fails to open instead of being created.
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        openError_ =
            QString::fromUtf8(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(SQLITE_NOMEM));
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    return true;
}

void SqliteDatabase::close() {
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

int SqliteDatabase::lastResultCode() const {
    // A closed connection reports misuse instead of a stale code.
    return db_ != nullptr ? sqlite3_errcode(db_) : SQLITE_MISUSE;
}
