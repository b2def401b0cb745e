#include "export/SqliteDatabase.h"

#include <sqlite3.h>

SqliteDatabase::~SqliteDatabase() {
    close();
}

bool SqliteDatabase::open(const QString& path) {
    close();
    // An empty name would give a private temporary database instead of a failure.
    if (path.isEmpty()) {
        return false;
    }
    sqlite3* db = nullptr;
    const QByteArray name = path.toUtf8();
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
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
    return db_ != nullptr ? sqlite3_errcode(db_) : SQLITE_MISUSE;
}
