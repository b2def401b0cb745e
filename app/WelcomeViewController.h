#pragma once

#include "platform/ui/ViewController.h"

#include <QString>
#include <functional>
#include <memory>

class SettingsViewController;

// The first screen: opens the SMS and iMessage list, the WhatsApp list and the about screen.
class WelcomeViewController : public ViewController {
public:
    using ScreenFactory = std::function<std::shared_ptr<ViewController>()>;

    WelcomeViewController();
    ~WelcomeViewController() override;

    // The screen covers the whole window it is the root of, under the status bar.
    void loadView() override;
    void viewDidLoad() override;
    void openSettings();
    void presentSMSViewController();
    void presentWhatsappViewController();
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;

    std::shared_ptr<SettingsViewController> sVC() const { return sVC_; }
    void setSVC(std::shared_ptr<SettingsViewController> sVC) { sVC_ = std::move(sVC); }

    // The SMS and iMessage list the SMS button opens; the program installs it at start. Without
    // one the button opens an empty screen.
    static void setSMSViewControllerFactory(ScreenFactory factory);

private:
    // Hands a new address book to the contacts bundle.
    void callContactsBundle();

    std::shared_ptr<SettingsViewController> sVC_;
};
