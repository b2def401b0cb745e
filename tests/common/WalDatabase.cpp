/*
 * Creates a fresh WAL-mode SQLite database, runs and truncate-checkpoints the schema, then turns
 * off automatic checkpoints and the checkpoint on close before running walSql. Succeeds only when
 * every step returned SQLITE_OK and a non-empty -wal file remains.
 */
#include "tests/common/WalDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

bool buildWalDatabase(const QString& dbPath, const QString& schemaSql, const QString& walSql) {
    QDir().mkpath(QFileInfo(dbPath).absolutePath());
    QFile::remove(dbPath);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(dbPath).constData(), &db) != SQLITE_OK) {
        // sqlite3_open can return a handle even when it fails, so the handle is closed on this
        // path too.
        sqlite3_close(db);
        return false;
    }
    const QByteArray schema = schemaSql.toUtf8();
    const QByteArray later = walSql.toUtf8();
    const bool ok =
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, schema.constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
            SQLITE_OK &&
        sqlite3_wal_autocheckpoint(db, 0) == SQLITE_OK &&
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, later.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok && QFileInfo(dbPath + QStringLiteral("-wal")).size() > 0;
}
