#include "platform/foundation/MainQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <memory>

#if defined(__SANITIZE_THREAD__)
#define PAPYRANT_THREAD_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PAPYRANT_THREAD_CHECKS 1
#endif
#endif

#ifdef PAPYRANT_THREAD_CHECKS
extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
void __tsan_ignore_thread_begin();
void __tsan_ignore_thread_end();
}
#endif

namespace {

// Qt hands a posted call over through its own locks, which the thread checker cannot see (Qt is
// built without it): under the checker the order the hand-over gives is told to it, and Qt's
// bookkeeping of the post (its event list) is kept out of its view on the posting side.
#ifdef PAPYRANT_THREAD_CHECKS
void handedOver(const void* tag) {
    __tsan_release(const_cast<void*>(tag));
}
void takenOver(const void* tag) {
    __tsan_acquire(const_cast<void*>(tag));
}
struct QtPostUnseen {
    QtPostUnseen() { __tsan_ignore_thread_begin(); }
    ~QtPostUnseen() { __tsan_ignore_thread_end(); }
    QtPostUnseen(const QtPostUnseen&) = delete;
    QtPostUnseen& operator=(const QtPostUnseen&) = delete;
};
#else
void handedOver(const void*) {
}
void takenOver(const void*) {
}
struct QtPostUnseen {};
#endif

} // namespace

void MainQueue::async(std::function<void()> fn) {
    auto call = std::make_shared<std::function<void()>>(std::move(fn));
    handedOver(call.get());
    [[maybe_unused]] QtPostUnseen unseen;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [call] {
            takenOver(call.get());
            (*call)();
        },
        Qt::QueuedConnection);
}

void MainQueue::sync(const std::function<void()>& fn) {
    if (isMainThread()) {
        fn();
        return;
    }
    handedOver(&fn);
    {
        [[maybe_unused]] QtPostUnseen unseen;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&fn] {
                takenOver(&fn);
                fn();
                handedOver(&fn);
            },
            Qt::BlockingQueuedConnection);
    }
    takenOver(&fn);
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
