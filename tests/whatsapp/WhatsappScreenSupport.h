/*
 * ShownPhone adds to a WhatsappPhone an application, a key window and a plain root view controller
 * that every test screen is presented on. The constructor turns animations off so presenting and
 * dismissing take effect at once. The destructor reverses this.
 */
#pragma once

// The WhatsApp screens on a shown window: a plain root screen that presents the list or the
// export screen, on a WhatsappPhone.

#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/common/UiTestHelpers.h"
#include "tests/whatsapp/WhatsappTestSupport.h"

#include <memory>

namespace wap {

class ShownPhone : public WhatsappPhone {
public:
    explicit ShownPhone(const QString& systemVersion = QStringLiteral("8.1"),
                        const QString& model = QStringLiteral("iPhone"),
                        VelmoraPreferences::Dictionary preferences = {})
        : WhatsappPhone(systemVersion, model, std::move(preferences)) {
        View::setAnimationsEnabled(false);
        application = std::make_shared<Application>();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // Waits up to 50 ms for sheets to close and dismisses any presented screen. It then releases
    // the window, the root and the application in that order, waits out 30 ms on a condition that
    // never holds, and turns animations back on.
    ~ShownPhone() {
        waitUntil([] { return ActionSheet::sheets().empty(); }, 50);
        if (root && root->presentedViewController()) {
            root->dismissViewControllerAnimated(false);
        }
        window.reset();
        root.reset();
        application.reset();
        waitUntil([] { return false; }, 30);
        View::setAnimationsEnabled(true);
    }

    template <class T> std::shared_ptr<T> present(std::shared_ptr<T> screen) {
        root->presentViewController(screen, false);
        return screen;
    }

    // Returns the sheet shown last, or nullptr when no sheet is up.
    static ActionSheet* shownSheet() {
        const auto sheets = ActionSheet::sheets();
        return sheets.empty() ? nullptr : sheets.back();
    }

    std::shared_ptr<Application> application;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
};

} // namespace wap
