/*
 * Runs each function on its own detached thread, which nothing joins.
 */
#include "platform/foundation/BackgroundThread.h"

#include <thread>

void BackgroundThread::start(std::function<void()> fn) {
    std::thread(std::move(fn)).detach();
}
