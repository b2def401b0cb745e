#include "platform/foundation/MainQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

void MainQueue::async(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void MainQueue::sync(const std::function<void()>& fn) {
    if (isMainThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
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
