#pragma once

#include <QString>
#include <QUrl>
#include <memory>

class NetworkRequestDelegate;

// The cloud-storage client's session as the application sees it: it completes a link when the
// service's answer comes back through the application's URL scheme, and tells whether an
// account is linked. The default shared session belongs to no service: it handles no URL, is
// never linked and cannot link.
class CloudSession {
public:
    CloudSession() = default;
    virtual ~CloudSession() = default;
    CloudSession(const CloudSession&) = delete;
    CloudSession& operator=(const CloudSession&) = delete;

    // True when the URL was the session's own (the link answer), whatever its outcome.
    virtual bool handleOpenURL(const QUrl& url);
    virtual bool isLinked() const;
    // Starts the interactive authorisation; its answer comes back through handleOpenURL. False
    // when it could not start (nothing to link with, no listener). When no browser could be
    // opened the link still waits for its answer, and manualAuthorizationURL() is the page to
    // open by hand.
    virtual bool link() { return false; }
    virtual QUrl manualAuthorizationURL() const { return {}; }
    // Why the last link could not start or ended without an account; empty when none did.
    virtual QString linkFailure() const { return {}; }
    // An answer came back and is being checked with the service; the delegate hears the end.
    virtual bool isLinking() const { return false; }
    // Forgets (and revokes) every account of the session.
    virtual void unlinkAll() {}

    static std::shared_ptr<CloudSession> sharedSession();
    // The client installs its session here; null restores the default one.
    static void setSharedSession(std::shared_ptr<CloudSession> session);

    // The process-wide delegate told when cloud network requests start and stop.
    static NetworkRequestDelegate* networkRequestDelegate();
    static void setNetworkRequestDelegate(NetworkRequestDelegate* delegate);
    // Report a request's start or stop to that delegate on the interface thread; callable from
    // any thread, and the reports keep their order.
    static void reportNetworkRequestStarted();
    static void reportNetworkRequestStopped();
};
