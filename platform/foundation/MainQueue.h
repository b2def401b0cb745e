#pragma once

#include <functional>

// Hand-overs to the interface thread (Qt's main thread) and delayed calls on its event loop.
class MainQueue {
public:
    // Runs fn on the interface thread later; safe from any thread. What other threads hand over
    // keeps its order, ahead of the interface thread's own queued work.
    static void async(std::function<void()> fn);
    // Runs fn on the interface thread and waits until it has run, in order with the calling
    // thread's earlier async hand-overs. On the interface thread itself it runs at once.
    static void sync(const std::function<void()>& fn);
    // Runs fn on the interface thread after the delay (seconds).
    static void after(double seconds, std::function<void()> fn);
    static bool isMainThread();
};
