#include "platform/cloud/CloudSession.h"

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
    std::lock_guard guard(sessionLock());
    currentSession() = std::move(session);
}
