/*
 * Schedules a callback on a QTimer owned by the application object; the timeout lambda holds the
 * handle alive until it fires, and invalidate stops and discards both timer and callback early.
 */
#include "platform/foundation/OneShotTimer.h"

#include <QCoreApplication>
#include <QTimer>

std::shared_ptr<OneShotTimer> OneShotTimer::schedule(double seconds, std::function<void()> fn) {
    std::shared_ptr<OneShotTimer> timer(new OneShotTimer());
    timer->fn_ = std::move(fn);
    timer->timer_ = new QTimer(QCoreApplication::instance());
    timer->timer_->setSingleShot(true);
    // The connection holds the timer (and through its callback the target) until it fires.
    QObject::connect(timer->timer_, &QTimer::timeout, timer->timer_, [keep = timer]() mutable {
        // All state is cleared and the lambda's reference dropped before fn runs, so a callback
        // calling invalidate finds nothing left to stop.
        auto fn = std::move(keep->fn_);
        const bool valid = keep->valid_;
        keep->valid_ = false;
        keep->timer_->deleteLater();
        keep->timer_ = nullptr;
        keep.reset();
        if (valid && fn) {
            fn();
        }
    });
    // Rounded to the nearest millisecond: 1.5 s gives 1500 ms, 0.0004 s gives 0; zero or negative
    // fires on a coming event-loop turn.
    timer->timer_->start(seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0 + 0.5));
    return timer;
}

void OneShotTimer::invalidate() {
    valid_ = false;
    fn_ = nullptr;
    if (timer_ != nullptr) {
        timer_->stop();
        // Deleting the timer also destroys the connected lambda and the reference it held on this
        // handle.
        timer_->deleteLater();
        timer_ = nullptr;
    }
}

bool OneShotTimer::isValid() const {
    return valid_;
}

OneShotTimer::~OneShotTimer() = default;
