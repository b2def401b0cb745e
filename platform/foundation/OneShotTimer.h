#pragma once

#include <functional>
#include <memory>

class QTimer;

// A timer that fires once on the interface thread and keeps its target (captured by the
// callback) alive until then. Dropping the handle does not cancel it; invalidate() does.
class OneShotTimer {
public:
    static std::shared_ptr<OneShotTimer> schedule(double seconds, std::function<void()> fn);
    void invalidate();
    bool isValid() const;
    ~OneShotTimer();
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

private:
    OneShotTimer() = default;
    QTimer* timer_ = nullptr;
    std::function<void()> fn_;
    bool valid_ = true;
};
