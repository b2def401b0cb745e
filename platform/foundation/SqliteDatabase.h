#pragma once

#include "platform/foundation/SqliteProblem.h"

#include <QString>

struct sqlite3;

// One read-only connection to a phone database. The phone's files are never written: the
// connection never creates a missing file, and a database SQLite would write beside (WAL) is
// read from a private snapshot.
class SqliteDatabase {
public:
    // Result codes the owner compares lastResultCode() with.
    static constexpr int kResultRow = 100;
    static constexpr int kResultDone = 101;

    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // False for an empty path, a missing file or a file SQLite refuses; the connection is then
    // closed. A damaged file may still open: its statements then fail to prepare.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // The connection's most recent result code (kResultDone after a statement ran to its end);
    // 21 (misuse) when the connection is closed.
    int lastResultCode() const;
    // SQLite's message for the last failed open ("unable to open database file"); empty after a
    // successful one.
    QString openErrorMessage() const { return openError_; }

    // Where statements prepared on this connection from now on report their problems (on the
    // thread that prepares or steps them). Without a sink problems show only as a statement that
    // is invalid or yields no row.
    void setProblemSink(SqliteProblemSink sink) { sink_ = std::move(sink); }
    const SqliteProblemSink& problemSink() const { return sink_; }

private:
    friend class SqliteStatement;

    sqlite3* db_ = nullptr;
    QString openError_;
    SqliteProblemSink sink_;
};
