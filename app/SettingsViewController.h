#pragma once

#include "platform/mail/MailComposeViewControllerDelegate.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebViewDelegate.h"

#include <memory>

class Button;
class NavigationBar;
class WebView;

// The about screen: a title bar whose two buttons close it, the about page with its links, and
// the problem report (prepared, but its button is not placed on the screen).
class SettingsViewController : public ViewController,
                               public AlertViewDelegate,
                               public MailComposeViewControllerDelegate,
                               public WebViewDelegate {
public:
    SettingsViewController();
    ~SettingsViewController() override;

    void loadView() override;
    void sendReport();
    // Closes the composer whatever the result.
    void didFinishWithResult(MailComposeViewController* composer, MailComposeResult result,
                             const QString& error) override;
    void didDismissWithButtonIndex(AlertView* alertView, int buttonIndex) override;
    void viewWillAppear(bool animated) override;
    void viewDidLoad() override;
    void goBack();
    void saveSettings();
    bool shouldStartLoadWithRequest(WebView* webView, const QUrl& request,
                                    WebViewNavigationType navigationType) override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;

    NavigationBar* titleBar() const { return titleBar_.get(); }
    Button* sendReportButton() const { return sendReportButton_.get(); }
    WebView* settingsLabel() const { return settingsLabel_.get(); }

    static QString reportBody(const QString& deviceDescription, const QString& systemVersion,
                              const QString& udid);

private:
    std::shared_ptr<NavigationBar> titleBar_;
    std::shared_ptr<Button> sendReportButton_;
    std::shared_ptr<WebView> settingsLabel_;
};
