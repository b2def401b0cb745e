#pragma once

#include <QString>

class CloudSession;

// Told, on the interface thread, when the service refuses the session's stored authorisation
// and how a link that was started ends.
class CloudSessionDelegate {
public:
    virtual ~CloudSessionDelegate() = default;
    virtual void sessionDidReceiveAuthorizationFailure(CloudSession* session,
                                                       const QString& userId) = 0;
    // The answer was checked with the service and the session is linked now.
    virtual void sessionDidLink(CloudSession*) {}
    // The link ended without an account: refused, rejected, unreachable, or no answer in time.
    virtual void sessionLinkDidFail(CloudSession*, const QString&) {}
};
