#pragma once

#include "app/ProblemReport.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebViewDelegate.h"

#include <functional>
#include <memory>

class Button;
class NavigationBar;
class WebView;

// The about screen: a title bar whose two buttons close it, the about page with its links, and
// the problem report (prepared, but its button is not placed on the screen).
class SettingsViewController : public ViewController,
                               public AlertViewDelegate,
                               public WebViewDelegate {
public:
    // Creates the mail composer filled with the report, its delegate told through
    // didFinishWithResult; null when this desktop cannot compose mail (no mail account).
    using MailComposerFactory = std::function<std::shared_ptr<ViewController>(
        const ProblemReport& report, SettingsViewController* delegate)>;

    SettingsViewController();
    ~SettingsViewController() override;

    void loadView() override;
    void sendReport();
    // The composer's delegate call: closes it whatever the result.
    void didFinishWithResult(ViewController* composer, int result, const QString& error);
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

    // The report as the composer receives it: subject, the support address, the body about
    // this device and "log.txt" of the data folder when it can be read.
    static ProblemReport prepareReport();
    static QString reportBody(const QString& deviceDescription, const QString& systemVersion,
                              const QString& udid);
    static void setMailComposerFactory(MailComposerFactory factory);

private:
    std::shared_ptr<NavigationBar> titleBar_;
    std::shared_ptr<Button> sendReportButton_;
    std::shared_ptr<WebView> settingsLabel_;
};
