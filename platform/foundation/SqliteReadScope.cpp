#include "platform/foundation/SqliteReadScope.h"

#include <algorithm>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {

thread_local int scopes = 0;

// The connections whose transaction a scope opened, with the thread whose scope ends it. A
// connection may be closed on another thread than the one that read through it.
struct Held {
    sqlite3* db;
    std::thread::id thread;
};

std::mutex& heldLock() {
    static std::mutex lock;
    return lock;
}

std::vector<Held>& held() {
    static std::vector<Held> connections;
    return connections;
}

} // namespace

SqliteReadScope::SqliteReadScope() {
    ++scopes;
}

SqliteReadScope::~SqliteReadScope() {
    if (--scopes > 0) {
        return;
    }
    std::vector<sqlite3*> ending;
    {
        const std::lock_guard guard(heldLock());
        const std::thread::id self = std::this_thread::get_id();
        std::erase_if(held(), [&](const Held& h) {
            if (h.thread != self) {
                return false;
            }
            ending.push_back(h.db);
            return true;
        });
    }
    for (sqlite3* db : ending) {
        if (sqlite3_get_autocommit(db) == 0 &&
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            // Nothing was written; what matters is that later statements see the file as it is.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
}

void SqliteReadScope::beforeStep(sqlite3* db) {
    if (scopes == 0 || db == nullptr || sqlite3_get_autocommit(db) == 0) {
        return;
    }
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return;
    }
    const std::lock_guard guard(heldLock());
    const std::thread::id self = std::this_thread::get_id();
    const bool known = std::any_of(held().begin(), held().end(),
                                   [&](const Held& h) { return h.db == db && h.thread == self; });
    if (!known) {
        held().push_back(Held{db, self});
    }
}

void SqliteReadScope::forget(sqlite3* db) {
    const std::lock_guard guard(heldLock());
    std::erase_if(held(), [db](const Held& h) { return h.db == db; });
}
