#include "export/SqliteDatabase.h"

#include "platform/foundation/SqliteGuard.h"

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
    return SqliteGuard::openReadOnly(path, &db_);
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
