#pragma once

#include <QString>
#include <chrono>

struct sqlite3;
struct sqlite3_stmt;

// Read-only connections to databases that come from outside. A database can hold views in place
// of the tables the system reads (an endless recursive view never returns a row), or be a FIFO
// that blocks the opener for good. So only regular files are opened, reading through a view is
// refused when a statement is prepared, every step runs under a time limit and SQLite's memory
// has a ceiling: a runaway statement fails with SQLITE_INTERRUPT or SQLITE_NOMEM instead of
// hanging.
class SqliteGuard {
public:
    // Opens path read-only with the guards installed; false (and *db null) for anything that is
    // not a regular file or that SQLite refuses.
    static bool openReadOnly(const QString& path, sqlite3** db);
    // sqlite3_step under the step time limit.
    static int step(sqlite3_stmt* stmt);
    // True when the calling thread's last step was stopped by the time limit.
    static bool lastStepTimedOut();
    static std::chrono::milliseconds stepTimeLimit();
    // For tests; the default is generous enough for the largest honest database.
    static void setStepTimeLimit(std::chrono::milliseconds limit);
};
