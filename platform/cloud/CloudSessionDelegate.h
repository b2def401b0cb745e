#pragma once

#include <QString>

class CloudSession;

// Told when the service refuses the session's stored authorisation (on the interface thread).
class CloudSessionDelegate {
public:
    virtual ~CloudSessionDelegate() = default;
    virtual void sessionDidReceiveAuthorizationFailure(CloudSession* session,
                                                       const QString& userId) = 0;
};
