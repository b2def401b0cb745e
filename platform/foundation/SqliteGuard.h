#pragma once

#include <chrono>

struct sqlite3;
struct sqlite3_stmt;

// Guards for connections to databases that come from outside (SqliteDatabase installs them). A
// database can hold views in place of the tables the system reads (an endless recursive view
// never ends), so reading through a view is refused when a statement is prepared, every step runs
// under a time limit and SQLite's memory has a ceiling: a runaway statement fails with
// SQLITE_INTERRUPT or SQLITE_NOMEM instead of hanging.
class SqliteGuard {
public:
    static void install(sqlite3* db);
    // sqlite3_step under the step time limit.
    static int step(sqlite3_stmt* stmt);
    // True when the calling thread's last step was stopped by the time limit.
    static bool lastStepTimedOut();
    static std::chrono::milliseconds stepTimeLimit();
    // For tests; the default is generous enough for the largest honest database.
    static void setStepTimeLimit(std::chrono::milliseconds limit);
};
