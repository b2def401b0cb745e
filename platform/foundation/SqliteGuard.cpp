#include "platform/foundation/SqliteGuard.h"

#include "platform/foundation/FileManager.h"

#include <QFile>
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

bool SqliteGuard::openReadOnly(const QString& path, sqlite3** db) {
    *db = nullptr;
    static std::once_flag heapLimit;
    std::call_once(heapLimit, [] { sqlite3_hard_heap_limit64(kHeapLimit); });
    // An empty name would open a private temporary database instead of failing.
    if (!FileManager::isRegularFile(path)) {
        return false;
    }
    sqlite3* opened = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &opened, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(opened);
        return false;
    }
    sqlite3_set_authorizer(opened, &authorize, nullptr);
    sqlite3_progress_handler(opened, kProgressInterval, &onProgress, nullptr);
    *db = opened;
    return true;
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
