#pragma once

#include <QString>

struct sqlite3;

// One read-only connection to a phone database. The phone's files are never written: the
// connection never creates a missing file, and a database SQLite would write beside (WAL) is
// read from a private snapshot.
class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // False for an empty path, a missing file or a file SQLite refuses; the connection is then
    // closed. A damaged file may still open: its statements then fail to prepare.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }
    // The connection's most recent result code (101 after a statement ran to its end); 21
    // (misuse) when the connection is closed.
    int lastResultCode() const;
    // SQLite's message for the last failed open ("unable to open database file"); empty after a
    // successful one.
    QString openErrorMessage() const { return openError_; }

private:
    sqlite3* db_ = nullptr;
    QString openError_;
};
