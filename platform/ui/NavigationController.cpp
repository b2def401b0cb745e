/*
 * Keeps a stack of view controllers in step with its NavigationBar's item stack and shows the top
 * controller's view below the bar, inside a NavigationView root. Push and pop first finish any
 * running transition, then update the stack and the bar. Once the view is loaded, they insert the
 * new top view, bracket the change with begin/end appearance calls on both controllers when on
 * screen, and slide the views when animation runs. A finish closure removes the old view and ends
 * appearance either after the slide or at once. The bar's back button is routed into
 * popViewControllerAnimated, so the bar and the stack pop together.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Transition.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {
// Matches NavigationBar's default height.
constexpr double kBarHeight = 44.0;

// The container's root view: keeps the bar under the status bar and the top screen below it.
class NavigationView : public View {
public:
    NavigationView(const QRectF& frame, NavigationController* owner) : View(frame), owner_(owner) {}
    // Only the top view is re-framed; views below it were removed from the root when covered.
    void layoutSubviews() override {
        if (auto top = owner_->topViewController(); top && top->isViewLoaded()) {
            top->view()->setFrame(owner_->contentFrame());
        }
    }

private:
    NavigationController* owner_;
};
} // namespace

NavigationController::NavigationController(std::shared_ptr<ViewController> rootViewController) {
    bar_ = std::make_shared<NavigationBar>(
        QRectF(0, Screen::statusBarHeight(), Screen::mainScreen().bounds().width(), kBarHeight));
    // The back button pops through this controller, so the stack and the bar items stay matched.
    bar_->setBackAction([this] { popViewControllerAnimated(true); });
    if (rootViewController) {
        rootViewController->setParentViewController(this);
        stack_.push_back(rootViewController);
        bar_->pushNavigationItem(rootViewController->navigationItem(), false);
    }
}

NavigationController::~NavigationController() {
    // Clears the action that captures this, then detaches every controller still on the stack.
    bar_->setBackAction({});
    for (const auto& controller : stack_) {
        controller->setParentViewController(nullptr);
    }
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    if (auto presented = presentedViewController()) {
        return presented;
    }
    return topViewController();
}

QRectF NavigationController::contentFrame() const {
    const QRectF b = isViewLoaded() ? const_cast<NavigationController*>(this)->view()->bounds()
                                    : Screen::mainScreen().bounds();
    // With a 20-point status bar on a 480-point-high view, content starts at 64 and is 416 high.
    const double top = Screen::statusBarHeight() + kBarHeight;
    return QRectF(0, top, b.width(), b.height() - top);
}

void NavigationController::loadView() {
    auto root = std::make_shared<NavigationView>(Screen::mainScreen().bounds(), this);
    root->setBackgroundColor(Color::whiteColor());
    root->setAutoresizingMask(AutoresizingFlag::FlexibleWidth | AutoresizingFlag::FlexibleHeight);
    setView(root);
    // The bar is re-framed to the root's width now that the root exists.
    bar_->setFrame(QRectF(0, Screen::statusBarHeight(), root->bounds().width(), kBarHeight));
    root->addSubview(bar_);
    if (auto top = topViewController()) {
        showTop(top);
    }
}

void NavigationController::showTop(const std::shared_ptr<ViewController>& controller) {
    auto content = controller->view();
    content->setFrame(contentFrame());
    // Index 0 puts the content under the bar and any other subviews.
    view()->insertSubview(content, 0);
}

bool NavigationController::onScreen() const {
    // True only between the end of appearing and the end of disappearing, as set in endAppearance.
    return appeared_;
}

void NavigationController::beginAppearance(bool appearing, bool animated) {
    ViewController::beginAppearance(appearing, animated);
    if (auto top = topViewController()) {
        top->beginAppearance(appearing, animated);
    }
}

void NavigationController::endAppearance(bool appearing, bool animated) {
    // Set before forwarding, so the top controller's handlers already see the new state.
    appeared_ = appearing;
    ViewController::endAppearance(appearing, animated);
    if (auto top = topViewController()) {
        top->endAppearance(appearing, animated);
    }
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller,
                                              bool animated) {
    // Completes any running slide first, so its finish closure runs before the stack changes
    // again.
    Transition::completeRunning();
    // A null controller or one already on the stack is ignored.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) {
        return;
    }
    auto previous = topViewController();
    controller->setParentViewController(this);
    stack_.push_back(controller);
    bar_->pushNavigationItem(controller->navigationItem(), animated);
    // Without a loaded view only the stack and bar change; loadView shows the top later.
    if (!isViewLoaded()) {
        return;
    }
    const bool visible = onScreen();
    if (visible) {
        if (previous) {
            previous->beginAppearance(false, animated);
        }
        controller->beginAppearance(true, animated);
    }
    showTop(controller);
    // The closure holds both controllers by value, keeping them alive until the slide ends.
    auto finish = [previous, controller, visible, animated] {
        if (previous && previous->isViewLoaded()) {
            previous->view()->removeFromSuperview();
        }
        if (visible) {
            if (previous) {
                previous->endAppearance(false, animated);
            }
            controller->endAppearance(true, animated);
        }
    };
    if (visible && Transition::animate(animated)) {
        // Stacked above the previous screen, sliding in from the right.
        auto content = controller->view();
        // The new view goes above the previous one, then the bar goes above both.
        content->widget()->raise();
        bar_->widget()->raise();
        const QPoint to = content->widget()->pos();
        Transition::slide(content->widget(), QPoint(to.x() + content->widget()->width(), to.y()),
                          to, finish);
    } else {
        finish();
    }
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    Transition::completeRunning();
    // The root is never popped: fewer than two controllers returns nullptr.
    if (stack_.size() < 2) {
        return nullptr;
    }
    auto popped = stack_.back();
    stack_.pop_back();
    auto top = stack_.back();
    bar_->popNavigationItemAnimated(animated);
    if (!isViewLoaded()) {
        popped->setParentViewController(nullptr);
        return popped;
    }
    const bool visible = onScreen();
    if (visible) {
        popped->beginAppearance(false, animated);
        top->beginAppearance(true, animated);
    }
    showTop(top);
    if (popped->isViewLoaded()) {
        // The popped view is raised over the new top so it slides off and uncovers it.
        popped->view()->widget()->raise();
    }
    auto finish = [popped, top, visible, animated] {
        if (popped->isViewLoaded()) {
            // Editing inside the popped view ends before it leaves the hierarchy.
            TextField::endEditingInside(popped->view().get());
            popped->view()->removeFromSuperview();
        }
        if (visible) {
            popped->endAppearance(false, animated);
            top->endAppearance(true, animated);
        }
        popped->setParentViewController(nullptr);
        // The popped screen may be running the handler that popped it.
        QTimer::singleShot(0, [keep = popped]() mutable { keep.reset(); });
    };
    // Sliding needs the popped view loaded; otherwise finish runs at once.
    if (visible && Transition::animate(animated) && popped->isViewLoaded()) {
        QWidget* w = popped->view()->widget();
        Transition::slide(w, w->pos(), QPoint(w->x() + w->width(), w->y()), finish);
    } else {
        finish();
    }
    return popped;
}

void NavigationController::popToRootViewControllerAnimated(bool animated) {
    // Drops every controller between the root and the top without appearance calls: [A, B, C, D]
    // becomes [A, D], the bar gets items [A, D], and the pop below slides D off to show A.
    while (stack_.size() > 2) {
        auto controller = stack_[stack_.size() - 2];
        stack_.erase(stack_.end() - 2);
        controller->setParentViewController(nullptr);
    }
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (const auto& c : stack_) {
        items.push_back(c->navigationItem());
    }
    bar_->setItems(items, false);
    popViewControllerAnimated(animated);
}
