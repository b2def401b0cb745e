#include "platform/foundation/SqliteGuard.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr sqlite3_int64 kHeapLimit = sqlite3_int64{1} << 30;
// Virtual machine instructions between two looks at the clock.
constexpr int kProgressInterval = 10000;

std::atomic<long long> stepLimitMs{30000};
thread_local std::optional<Clock::time_point> stepDeadline;
thread_local bool timedOut = false;

int onProgress(void*) {
    if (stepDeadline && Clock::now() > *stepDeadline) {
        timedOut = true;
        return 1;
    }
    return 0;
}

int authorize(void*, int, const char*, const char*, const char*, const char* view) {
    // Whatever a view (or a WITH clause) does names it; triggers never run on a read-only
    // connection. The phone's tables are plain tables and the system's statements use no WITH.
    return view != nullptr ? SQLITE_DENY : SQLITE_OK;
}

} // namespace

void SqliteGuard::install(sqlite3* db) {
    static std::once_flag heapLimit;
    std::call_once(heapLimit, [] { sqlite3_hard_heap_limit64(kHeapLimit); });
    sqlite3_set_authorizer(db, &authorize, nullptr);
    sqlite3_progress_handler(db, kProgressInterval, &onProgress, nullptr);
}

int SqliteGuard::step(sqlite3_stmt* stmt) {
    timedOut = false;
    stepDeadline = Clock::now() + stepTimeLimit();
    const int rc = sqlite3_step(stmt);
    stepDeadline.reset();
    return rc;
}

bool SqliteGuard::lastStepTimedOut() {
    return timedOut;
}

std::chrono::milliseconds SqliteGuard::stepTimeLimit() {
    return std::chrono::milliseconds(stepLimitMs.load());
}

void SqliteGuard::setStepTimeLimit(std::chrono::milliseconds limit) {
    stepLimitMs.store(limit.count());
}
