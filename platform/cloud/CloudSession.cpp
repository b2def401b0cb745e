#include "platform/cloud/CloudSession.h"

#include "platform/cloud/NetworkRequestDelegate.h"
#include "platform/foundation/MainQueue.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex& sessionLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<CloudSession>& currentSession() {
    static std::shared_ptr<CloudSession> session;
    return session;
}

std::atomic<NetworkRequestDelegate*> requestDelegate{nullptr};

// On the interface thread at once; from elsewhere through the queue, so starts and stops stay in
// order. The delegate is read when the report runs: one cleared meanwhile is not called.
void report(bool started) {
    const auto deliver = [started] {
        if (NetworkRequestDelegate* delegate = requestDelegate.load()) {
            if (started) {
                delegate->networkRequestStarted();
            } else {
                delegate->networkRequestStopped();
            }
        }
    };
    if (MainQueue::isMainThread()) {
        deliver();
    } else {
        MainQueue::async(deliver);
    }
}
} // namespace

bool CloudSession::handleOpenURL(const QUrl&) {
    return false;
}

bool CloudSession::isLinked() const {
    return false;
}

std::shared_ptr<CloudSession> CloudSession::sharedSession() {
    std::lock_guard guard(sessionLock());
    std::shared_ptr<CloudSession>& session = currentSession();
    if (!session) {
        session = std::make_shared<CloudSession>();
    }
    return session;
}

void CloudSession::setSharedSession(std::shared_ptr<CloudSession> session) {
    std::shared_ptr<CloudSession> previous;
    {
        std::lock_guard guard(sessionLock());
        previous = std::exchange(currentSession(), std::move(session));
    }
    // The replaced session may join its own threads when it goes; never under the lock.
    previous.reset();
}

NetworkRequestDelegate* CloudSession::networkRequestDelegate() {
    return requestDelegate.load();
}

void CloudSession::setNetworkRequestDelegate(NetworkRequestDelegate* delegate) {
    requestDelegate.store(delegate);
}

void CloudSession::reportNetworkRequestStarted() {
    report(true);
}

void CloudSession::reportNetworkRequestStopped() {
    report(false);
}
