#include "platform/foundation/MainQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

namespace {
// A hand-over from another thread to the interface thread. Hand-overs keep their order among
// themselves but go ahead of the interface thread's own queued work (drawing, deferred signals),
// so a thread that waits is not held up behind it. A waiting hand-over lets its thread go the
// moment its function has run, before whatever that function left for later (a redraw); one
// dropped undelivered (the application going away) lets it go too.
class HandOverEvent : public QEvent {
public:
    struct Release {
        std::atomic<int> done = 0;
    };

    HandOverEvent(std::function<void()> fn, std::shared_ptr<Release> release)
        : QEvent(eventType()), fn_(std::move(fn)), release_(std::move(release)) {}
    ~HandOverEvent() override { letGo(); }
    HandOverEvent(const HandOverEvent&) = delete;
    HandOverEvent& operator=(const HandOverEvent&) = delete;

    void run() {
        fn_();
        letGo();
    }

    static QEvent::Type eventType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

private:
    void letGo() {
        if (release_) {
            release_->done.store(1, std::memory_order_release);
            release_->done.notify_one();
            release_.reset();
        }
    }

    std::function<void()> fn_;
    std::shared_ptr<Release> release_;
};

class HandOverReceiver : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == HandOverEvent::eventType()) {
            static_cast<HandOverEvent*>(event)->run();
            return true;
        }
        return QObject::event(event);
    }
};

void handOver(QCoreApplication& app, std::function<void()> fn,
              std::shared_ptr<HandOverEvent::Release> release) {
    // Made by the first thread that hands over, then given to the interface thread for good.
    static QObject* const receiver = [&app] {
        auto* made = new HandOverReceiver;
        made->moveToThread(app.thread());
        return made;
    }();
    QCoreApplication::postEvent(receiver, new HandOverEvent(std::move(fn), std::move(release)),
                                Qt::HighEventPriority);
}
} // namespace

void MainQueue::async(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || isMainThread()) {
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
        return;
    }
    handOver(*app, std::move(fn), nullptr);
}

void MainQueue::sync(const std::function<void()>& fn) {
    if (isMainThread()) {
        fn();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    auto release = std::make_shared<HandOverEvent::Release>();
    handOver(*app, fn, release);
    release->done.wait(0, std::memory_order_acquire);
}

void MainQueue::after(double seconds, std::function<void()> fn) {
    const int ms = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0 + 0.5);
    auto start = [ms, fn = std::move(fn)]() mutable {
        QTimer::singleShot(ms, QCoreApplication::instance(), std::move(fn));
    };
    if (isMainThread()) {
        start();
    } else {
        async(std::move(start));
    }
}

bool MainQueue::isMainThread() {
    const auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}
