#pragma once

#include "platform/cloud/CloudSession.h"
#include "platform/cloud/DropboxSettings.h"
#include "platform/foundation/JobQueue.h"

#include <QString>
#include <memory>
#include <mutex>

class CloudSessionDelegate;
class DropboxLinkListener;
class OneShotTimer;

// A session with the Dropbox service for one application (key, secret, access root).
//
// Linking is the authorisation-code flow with PKCE in the desktop browser: link() opens the
// authorisation page, whose answer returns to a one-shot listener on 127.0.0.1; the listener
// hands it to the application as a "db-" + key URL (the application's URL scheme), and
// handleOpenURL exchanges the code for an access token on a thread of its own, so the interface
// never waits for the service; the delegate hears how the link ended. A link that gets no answer
// within the link timeout fails. The token lives in memory only: it is never logged, shown or
// written, and unlinkAll() revokes it. A session made while the shared
// session of the same application is linked takes that link over, so an account linked once
// stays linked until it is unlinked.
class DropboxSession : public CloudSession {
public:
    // The access roots: the application's own folder, or the whole account.
    static const QString kRootAppFolder;
    static const QString kRootDropbox;

    DropboxSession(const QString& appKey, const QString& appSecret, const QString& root);
    ~DropboxSession() override;

    QString appKey() const { return appKey_; }
    QString appSecret() const { return appSecret_; }
    QString root() const { return root_; }
    const DropboxSettings& settings() const { return settings_; }
    // "db-" followed by the application key.
    QString urlScheme() const;

    // Told (on the interface thread) when the service refuses the session's authorisation.
    void setDelegate(CloudSessionDelegate* delegate) { delegate_ = delegate; }
    CloudSessionDelegate* delegate() const { return delegate_; }

    bool handleOpenURL(const QUrl& url) override;
    bool isLinked() const override;
    bool link() override;
    QUrl manualAuthorizationURL() const override { return manualURL_; }
    bool isLinking() const override { return exchange_ != nullptr; }
    // Drops a pending link or exchange at once (a late answer links nothing) and revokes the
    // token.
    void unlinkAll() override;
    QString linkFailure() const override { return linkFailure_; }

    // For the upload client: the bearer token (empty when not linked), from any thread.
    QString accessToken() const;
    // The service refused the token: it is dropped and the delegate told. Interface thread.
    void authorizationFailed();

    // What the exchange thread shares with the session.
    struct Exchange;

private:
    void cancelPendingLink();
    void cancelExchange();
    void answerArrived(const QUrlQuery& query);
    void startExchange(const QString& code, const QString& verifier, const QString& redirect);
    void exchangeEnded(const QString& token, const QString& userId, const QString& failure);
    void linkFailed(const QString& reason);

    QString appKey_;
    QString appSecret_;
    QString root_;
    DropboxSettings settings_;
    CloudSessionDelegate* delegate_ = nullptr;

    // The pending link: verifier, state and the listener waiting for the browser.
    QString verifier_;
    QString state_;
    QUrl redirectURL_;
    std::unique_ptr<DropboxLinkListener> listener_;
    std::shared_ptr<OneShotTimer> linkTimer_;
    QUrl manualURL_;
    QString linkFailure_;
    std::shared_ptr<Exchange> exchange_;
    // One exchange at a time: the next waits until the one it cancelled has ended.
    JobQueue exchanger_{JobQueue::Pending::Run, 1};

    mutable std::mutex tokenLock_;
    QString accessToken_;
    QString userId_;
    JobQueue revoker_{JobQueue::Pending::Run, 1};
};
