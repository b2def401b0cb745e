#pragma once

#include "export/UploadScreenHolder.h"
#include "platform/cloud/CloudSessionDelegate.h"
#include "platform/cloud/NetworkRequestDelegate.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"

#include <QString>
#include <cstdint>
#include <memory>

class ViewController;
class WelcomeViewController;
class Window;

// The application object and its own delegate: the window with the welcome screen, the
// clean-exit marker, the cloud link callback and the network activity indicator.
class QuorvelApplication : public Application,
                           public ApplicationDelegate,
                           public CloudSessionDelegate,
                           public NetworkRequestDelegate,
                           public AlertViewDelegate,
                           public UploadScreenHolder {
public:
    QuorvelApplication();
    ~QuorvelApplication() override;

    void applicationDidFinishLaunching(Application* application) override;
    void writeConsensus();
    void applicationWillEnterForeground(Application* application) override;
    void applicationDidBecomeActive(Application* application) override;
    void applicationDidEnterBackground(Application* application) override;
    void applicationWillTerminate(Application* application) override;
    void applicationDidReceiveMemoryWarning(Application* application) override;
    bool handleOpenURL(Application* application, const QUrl& url) override;
    void sessionDidReceiveAuthorizationFailure(CloudSession* session,
                                               const QString& userId) override;
    // How a link whose answer was being checked ended: the waiting upload screen starts, or
    // hears why not.
    void sessionDidLink(CloudSession* session) override;
    void sessionLinkDidFail(CloudSession* session, const QString& reason) override;
    void networkRequestStarted() override;
    void networkRequestStopped() override;
    // The ended-session alert: "Relink" links the shared session again, through the waiting
    // upload screen when there is one (so it shows how the link goes).
    void didDismissWithButtonIndex(AlertView* alertView, int buttonIndex) override;

    std::shared_ptr<Window> window() const { return window_; }
    void setWindow(std::shared_ptr<Window> window) { window_ = std::move(window); }
    // The upload screen waiting for the cloud link; it must be an UploadStarter to be started.
    std::shared_ptr<ViewController> dbViewController() const override { return dbViewController_; }
    void setDbViewController(std::shared_ptr<ViewController> controller) override {
        dbViewController_ = std::move(controller);
    }
    std::shared_ptr<WelcomeViewController> welcomeViewController() const { return viewController_; }

    // Cloud network requests in progress, for the whole process.
    static std::int32_t outstandingRequests();

private:
    QString consensusPath() const;
    void startWaitingUpload();

    std::shared_ptr<Window> window_;
    std::shared_ptr<WelcomeViewController> viewController_;
    std::shared_ptr<ViewController> dbViewController_;
};
