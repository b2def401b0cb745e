#include "platform/foundation/SqliteDatabase.h"

#include "platform/foundation/ReadOnlyDatabase.h"

#include <sqlite3.h>

SqliteDatabase::~SqliteDatabase() {
    close();
}

bool SqliteDatabase::open(const QString& path) {
    close();
    openError_.clear();
    db_ = ReadOnlyDatabase::open(path);
    if (db_ == nullptr) {
        openError_ = QString::fromLatin1(sqlite3_errstr(SQLITE_CANTOPEN));
    }
    return db_ != nullptr;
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
