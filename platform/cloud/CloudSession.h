#pragma once

#include <QUrl>
#include <memory>

// The cloud-storage client's session as the application sees it: it completes a link when the
// service's answer comes back through the application's URL scheme, and tells whether an
// account is linked. The default shared session belongs to no service: it handles no URL and is
// never linked.
class CloudSession {
public:
    CloudSession() = default;
    virtual ~CloudSession() = default;
    CloudSession(const CloudSession&) = delete;
    CloudSession& operator=(const CloudSession&) = delete;

    // True when the URL was the session's own (the link answer), whatever its outcome.
    virtual bool handleOpenURL(const QUrl& url);
    virtual bool isLinked() const;

    static std::shared_ptr<CloudSession> sharedSession();
    // The client installs its session here; null restores the default one.
    static void setSharedSession(std::shared_ptr<CloudSession> session);
};
