/*
 * Builds the about screen in code. loadView makes the title bar and the report button at fixed
 * sizes, and viewWillAppear replaces the web view holding AboutPage::html() each time. Sending a
 * report takes two steps: sendReport shows a confirmation alert with this object as delegate, then
 * didDismissWithButtonIndex opens a mail composer with the log attached, which didFinishWithResult
 * closes. Link taps in the page go to the application's URL opener.
 */
#include "app/SettingsViewController.h"

#include "app/AboutPage.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraLogger.h"

#include <QFileInfo>
#include <QVersionNumber>

namespace {
// Looks a key up in the shared localization table; the strings passed here are table keys, not
// display text.
QString translated(const char* key) {
    return VelmoraLocalization::sharedInstance()->translationFor(QLatin1String(key));
}
} // namespace

SettingsViewController::SettingsViewController() = default;

SettingsViewController::~SettingsViewController() = default;

void SettingsViewController::loadView() {
    setView(std::make_shared<View>(Screen::mainScreen().applicationFrame()));
    // Versions compare numerically: "4.3" is below 5.0 and gets the grouped table background,
    // while "5.1" or "10.0" get the under-page background.
    const bool before5 =
        QVersionNumber::compare(QVersionNumber::fromString(Device::systemVersion()),
                                QVersionNumber(5, 0)) < 0;
    view()->setBackgroundColor(before5 ? Color::groupTableViewBackgroundColor()
                                       : Color::underPageBackgroundColor());

    // The frames are fixed for a 320-point-wide portrait view, the only orientation this screen
    // accepts.
    titleBar_ = std::make_shared<NavigationBar>(QRectF(0, 22, 320, 44));
    auto item = std::make_shared<NavigationItem>(translated("Settings"));
    item->setLeftBarButtonItem(std::make_shared<BarButtonItem>(
        translated("Go back"), BarButtonItemStyle::Done, this, &SettingsViewController::goBack));
    item->setRightBarButtonItem(std::make_shared<BarButtonItem>(
        translated("Done"), BarButtonItemStyle::Done, this, &SettingsViewController::saveSettings));
    titleBar_->pushNavigationItem(item, true);
    view()->addSubview(titleBar_);
    titleBar_->setTintColor(Color::colorWithRed(0.0, 0.3, 0.8, 0.5));

    sendReportButton_ = Button::buttonWithType(ButtonType::RoundedRect);
    sendReportButton_->setFrame(QRectF(20, 60, 280, 30));
    sendReportButton_->setTitle(translated("REPORT1"));
    // A tap only asks for confirmation; nothing is sent from here.
    sendReportButton_->addTarget(this, &SettingsViewController::sendReport,
                                 ControlEvent::TouchUpInside);
    view()->addSubview(sendReportButton_);
}

void SettingsViewController::sendReport() {
    auto alert = std::make_shared<AlertView>(translated("ALERT4"), translated("ALERT5"), this,
                                             translated("DSEND"), QStringList{translated("Send")});
    alert->show();
}

void SettingsViewController::didFinishWithResult(MailComposeViewController*, MailComposeResult,
                                                 const QString&) {
    dismissModalViewControllerAnimated(true);
}

void SettingsViewController::didDismissWithButtonIndex(AlertView*, int buttonIndex) {
    // Only index 1, the "Send" button after the cancel button, goes on; any other index ends
    // without composing.
    if (buttonIndex != 1) {
        return;
    }
    const std::shared_ptr<MailComposeViewController> composer = MailComposeViewController::create();
    // With no composer from create(), the confirmation ends without any message to the user.
    if (!composer) {
        return;
    }
    composer->setMailComposeDelegate(this);
    composer->setSubject(QStringLiteral("Papyrant"));
    // The log the application writes, under its own name (its addresses are already cut).
    const QString logPath = VelmoraLogger::logFilePath();
    // A log that cannot be read is left out, and the mail still opens.
    if (const auto log = FileManager::readFile(logPath)) {
        composer->addAttachmentData(*log, QStringLiteral("text/plain"),
                                    QFileInfo(logPath).fileName());
    }
    // The identifier is passed empty, so the body's last line reads "UDID" with nothing after it;
    // the body is sent as HTML.
    composer->setMessageBody(reportBody(Device::description(), Device::systemVersion(), QString()),
                             true);
    // Without a support address set, the user types the recipient into the composer.
    const QString support = AboutPage::supportAddress();
    composer->setToRecipients(support.isEmpty() ? QStringList() : QStringList{support});
    presentModalViewController(composer, true);
}

QString SettingsViewController::reportBody(const QString& deviceDescription,
                                           const QString& systemVersion, const QString& udid) {
    // A single multi-argument arg call fills %1 to %3 in one pass, so a % sign inside a value is
    // never substituted again.
    return QStringLiteral("Please write here a brief description of the problem<br><br>"
                          "Automatically generated report from Papyrant follows:<br>"
                          "This device is %1<br>Running iOS %2<br>UDID %3<br>")
        .arg(deviceDescription.toHtmlEscaped(), systemVersion.toHtmlEscaped(),
             udid.toHtmlEscaped());
}

void SettingsViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The page is built afresh at every appearance; the previous one goes, so they never stack.
    if (settingsLabel_) {
        // The old view's delegate is cleared first, so it cannot call back into this controller
        // after its removal.
        settingsLabel_->setDelegate(nullptr);
        settingsLabel_->removeFromSuperview();
    }
    settingsLabel_ = std::make_shared<WebView>(QRectF(20, 130, 300, 200));
    settingsLabel_->setOpaque(false);
    settingsLabel_->setBackgroundColor(Color::clearColor());
    settingsLabel_->setDelegate(this);
    settingsLabel_->loadHTMLString(AboutPage::html());
    view()->addSubview(settingsLabel_);
}

void SettingsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
}

void SettingsViewController::goBack() {
    dismissModalViewControllerAnimated(true);
}

// Like goBack, this only closes the screen; nothing is stored.
void SettingsViewController::saveSettings() {
    dismissModalViewControllerAnimated(true);
}

bool SettingsViewController::shouldStartLoadWithRequest(WebView*, const QUrl& request,
                                                        WebViewNavigationType navigationType) {
    // A clicked link opens outside the app and the page stays put; any other navigation type, such
    // as the page's own HTML load, goes ahead.
    if (navigationType == WebViewNavigationType::LinkClicked) {
        if (Application* application = Application::sharedApplication()) {
            application->openURL(request);
        }
        return false;
    }
    return true;
}

bool SettingsViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}
