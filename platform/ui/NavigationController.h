#pragma once

#include "platform/ui/ViewController.h"

#include <QRectF>
#include <memory>
#include <vector>

class NavigationBar;

// A stack of screens under one navigation bar: the bar sits below the status bar, the top
// screen's view fills the rest. The bar's back button pops the top screen, which is then
// released.
class NavigationController : public ViewController {
public:
    explicit NavigationController(std::shared_ptr<ViewController> rootViewController);
    ~NavigationController() override;

    std::shared_ptr<NavigationBar> navigationBar() const { return bar_; }
    void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const;
    std::shared_ptr<ViewController> visibleViewController() const;
    std::vector<std::shared_ptr<ViewController>> childViewControllers() const override {
        return stack_;
    }

    void loadView() override;
    void beginAppearance(bool appearing, bool animated) override;
    void endAppearance(bool appearing, bool animated) override;

    // The area the top screen's view takes, in the navigation controller's view.
    QRectF contentFrame() const;

private:
    void showTop(const std::shared_ptr<ViewController>& controller);
    bool onScreen() const;

    std::shared_ptr<NavigationBar> bar_;
    std::vector<std::shared_ptr<ViewController>> stack_;
    bool appeared_ = false;
};
