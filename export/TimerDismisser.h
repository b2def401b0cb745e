#pragma once

// A screen that can be asked to close itself after a delay (seconds).
class TimerDismisser {
public:
    virtual ~TimerDismisser() = default;
    virtual void startDismissTimer(double seconds) = 0;
};
