/*
 * Runs the application's life cycle. Launch builds the window with the welcome screen, and a
 * marker file in the data folder records each move to the background or termination. On a return
 * to the foreground the marker is consumed; if it is absent, the data folder is emptied. Cloud
 * link answers arrive through handleOpenURL and the session callbacks, which start or inform the
 * upload screen held in dbViewController_. A process-wide counter of network requests drives the
 * activity indicator.
 */
#include "app/QuorvelApplication.h"

#include "app/WelcomeViewController.h"
#include "export/MessagesViewController.h"
#include "platform/cloud/CloudSession.h"
#include "platform/cloud/UploadStarter.h"
#include "platform/foundation/ConsoleLog.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/VelmoraLogger.h"
#include "support/VelmoraPreferences.h"

namespace {
// One count for the whole process, shared by every instance, which is why outstandingRequests is
// static.
std::int32_t requestCount = 0;
} // namespace

QuorvelApplication::QuorvelApplication() = default;

QuorvelApplication::~QuorvelApplication() {
    VelmoraLogger::log(QStringLiteral("App deallocating"), Severity::Dev);
}

std::int32_t QuorvelApplication::outstandingRequests() {
    return requestCount;
}

QString QuorvelApplication::consensusPath() const {
    return QStringLiteral("%1/consensus.txt").arg(VelmoraLogger::docsPath());
}

void QuorvelApplication::applicationDidFinishLaunching(Application*) {
    VelmoraLogger::log(QStringLiteral("applicationDidFinishLaunching"), Severity::Info);
    const QRectF bounds = Screen::mainScreen().bounds();
    window_ = std::make_shared<Window>(bounds);
    ConsoleLog::write(QString::asprintf("Windows Size: %f %f", bounds.width(), bounds.height()));
    viewController_ = std::make_shared<WelcomeViewController>();
    window_->setRootViewController(viewController_);
    window_->makeKeyAndVisible();
}

void QuorvelApplication::writeConsensus() {
    FileManager::writeFileAtomically(consensusPath(), QByteArrayLiteral("OK"));
}

void QuorvelApplication::applicationWillEnterForeground(Application*) {
    const QString marker = consensusPath();
    // A marker left by writeConsensus is removed, so the next return to the foreground checks
    // again.
    if (FileManager::fileExists(marker)) {
        FileManager::removeItem(marker);
        return;
    }
    // Every entry of the data folder goes, but nothing beyond it: entries are names one level
    // deep, and a link among them is removed, not followed.
    const QString docs = VelmoraLogger::docsPath();
    for (const QString& entry : FileManager::contentsOfDirectory(docs)) {
        FileManager::removeItem(QStringLiteral("%1/%2").arg(docs, entry));
    }
}

void QuorvelApplication::applicationDidBecomeActive(Application*) {
    // This path only rebuilds a missing welcome screen, and puts its view into the window directly
    // rather than making it the root controller.
    if (viewController_) {
        return;
    }
    VelmoraLogger::log(QStringLiteral("The rootview controller is null!"), Severity::Severe);
    viewController_ = std::make_shared<WelcomeViewController>();
    if (window_) {
        window_->addSubview(viewController_->view());
    }
}

void QuorvelApplication::applicationDidEnterBackground(Application*) {
    writeConsensus();
}

void QuorvelApplication::applicationWillTerminate(Application*) {
    // An export cut short leaves no half-written file behind.
    MessagesViewController::interruptRunningExports();
    // Exports stop before the preferences are dropped, and the marker is written after both steps.
    VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"))->killSharedPreferences();
    writeConsensus();
}

void QuorvelApplication::applicationDidReceiveMemoryWarning(Application*) {
    VelmoraLogger::log(QStringLiteral("Received Memory Warning!"), Severity::Severe);
}

bool QuorvelApplication::handleOpenURL(Application*, const QUrl& url) {
    VelmoraLogger::log(QStringLiteral("handleOpenURL"), Severity::Dev);
    const std::shared_ptr<CloudSession> session = CloudSession::sharedSession();
    // The link answer carries the authorisation in its query: the log keeps the address only.
    const QString urlText =
        url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
            .toString(QUrl::FullyEncoded);
    // Every branch returns true, so the link always counts as handled; failures show only in the
    // log.
    if (!session->handleOpenURL(url)) {
        VelmoraLogger::log(QStringLiteral("Dropbox error"), Severity::Critical);
        VelmoraLogger::log(urlText, Severity::Critical);
        return true;
    }
    if (session->isLinked()) {
        startWaitingUpload();
    } else if (!session->isLinking()) {
        VelmoraLogger::log(urlText, Severity::Critical);
        VelmoraLogger::log(QStringLiteral("Cannot link dropbox"), Severity::Critical);
    }
    // While the answer is checked with the service the screen waits; sessionDidLink or
    // sessionLinkDidFail follows.
    return true;
}

void QuorvelApplication::startWaitingUpload() {
    VelmoraLogger::log(QStringLiteral("App linked successfully!"), Severity::Info);
    // The local copy keeps the screen alive during startUploading, even if it sets a new
    // dbViewController_; the member is cleared afterwards either way, so one screen is started at
    // most once.
    const std::shared_ptr<ViewController> waiting = dbViewController_;
    if (auto* uploader = dynamic_cast<UploadStarter*>(waiting.get())) {
        uploader->startUploading();
    } else {
        VelmoraLogger::log(QStringLiteral("NO DBVIEWCONTROLLER"), Severity::Critical);
    }
    dbViewController_.reset();
}

void QuorvelApplication::sessionDidLink(CloudSession* session) {
    // Callbacks from sessions other than the shared one are ignored, and a link that is not
    // reported as linked starts nothing.
    if (session == CloudSession::sharedSession().get() && session->isLinked()) {
        startWaitingUpload();
    }
}

void QuorvelApplication::sessionLinkDidFail(CloudSession* session, const QString& reason) {
    if (session != CloudSession::sharedSession().get()) {
        return;
    }
    VelmoraLogger::log(QStringLiteral("Cannot link dropbox: ") + reason, Severity::Critical);
    // The screen is kept after a failure, so a later relink can still go through it.
    if (auto* uploader = dynamic_cast<UploadStarter*>(dbViewController_.get())) {
        uploader->linkFailed(reason);
    }
}

void QuorvelApplication::sessionDidReceiveAuthorizationFailure(CloudSession*, const QString&) {
    // The alert is not stored; didDismissWithButtonIndex recognises it by its title, so the two
    // strings must stay equal.
    auto alert = std::make_shared<AlertView>(
        QStringLiteral("Dropbox Session Ended"), QStringLiteral("Do you want to relink?"), this,
        QStringLiteral("Cancel"), QStringList{QStringLiteral("Relink")});
    alert->show();
}

void QuorvelApplication::didDismissWithButtonIndex(AlertView* alertView, int buttonIndex) {
    if (alertView != nullptr && buttonIndex != alertView->cancelButtonIndex() &&
        alertView->title() == QStringLiteral("Dropbox Session Ended")) {
        if (auto* uploader = dynamic_cast<UploadStarter*>(dbViewController_.get())) {
            uploader->relink();
        } else {
            CloudSession::sharedSession()->link();
        }
    }
}

void QuorvelApplication::networkRequestStarted() {
    // The indicator changes only on the edges: two overlapping requests take the count 1, 2, 1, 0,
    // showing it at the first start and hiding it at the last stop.
    if (++requestCount == 1) {
        setNetworkActivityIndicatorVisible(true);
    }
}

void QuorvelApplication::networkRequestStopped() {
    if (--requestCount == 0) {
        setNetworkActivityIndicatorVisible(false);
    }
}
