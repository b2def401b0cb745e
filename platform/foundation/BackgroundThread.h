#pragma once

#include <functional>

// A detached worker thread for work the system runs off the interface thread.
class BackgroundThread {
public:
    static void start(std::function<void()> fn);
};
