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
// the problem report: after a confirmation, a mail to the support address with the log.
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

    // The report's HTML body; the values are escaped, so a description such as
    // "<Device: iPhone, 7.1>" shows as text instead of vanishing as an unknown tag.
    static QString reportBody(const QString& deviceDescription, const QString& systemVersion,
                              const QString& udid);

private:
    std::shared_ptr<NavigationBar> titleBar_;
    std::shared_ptr<Button> sendReportButton_;
    std::shared_ptr<WebView> settingsLabel_;
};
