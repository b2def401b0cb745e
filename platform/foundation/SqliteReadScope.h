#pragma once

struct sqlite3;

// While one lives on a thread, every connection that steps a statement on that thread keeps one
// read transaction open until the outermost scope ends. Outside a transaction SQLite takes and
// drops its read lock for each statement and looks at the file, its journal and its log each
// time; a run of thousands of statements looks once, and reads one state of the database
// throughout. Connections are read-only, so ending the transaction loses nothing.
class SqliteReadScope {
public:
    SqliteReadScope();
    ~SqliteReadScope();
    SqliteReadScope(const SqliteReadScope&) = delete;
    SqliteReadScope& operator=(const SqliteReadScope&) = delete;

    // Before a statement of db steps on the calling thread: opens db's transaction when a scope
    // lives on this thread and db has none.
    static void beforeStep(sqlite3* db);
    // Before db closes, on any thread: it is no longer ended by a scope.
    static void forget(sqlite3* db);
};
