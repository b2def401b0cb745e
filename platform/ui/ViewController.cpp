/*
 * Manages a screen's lazily built root view and modal presentation between screens. Presenting and
 * dismissing always act on the host, the topmost parent, so a container presents for its children
 * and holds the presented_/presenting_ pair. Both first finish any running transition, then send
 * will-appear and will-disappear hooks. The animation, or none, ends in a finish step that covers
 * or uncovers the presenter and sends the did-appear and did-disappear hooks. A dismissed
 * controller is released on a later event loop turn.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/ConsoleLog.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Transition.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QTimer>
#include <QWidget>

namespace {
// Drops the last reference on the next turn of the event loop: the released screen may still be
// running the handler that dismissed it.
void releaseLater(std::shared_ptr<ViewController> controller) {
    if (!controller) {
        return;
    }
    // The lambda holds the reference; reset inside it drops it once the timer fires.
    QTimer::singleShot(0, [controller]() mutable { controller.reset(); });
}
} // namespace

ViewController::ViewController() = default;

ViewController::~ViewController() {
    // The presented screen may outlive this one; its raw back-pointer is cleared so it is not left
    // pointing at a destroyed controller.
    if (presented_) {
        presented_->presenting_ = nullptr;
    }
    if (view_) {
        view_->removeFromSuperview();
    }
}

std::shared_ptr<View> ViewController::view() {
    // loading_ makes a view() call from inside loadView return the current value, possibly null,
    // instead of loading again.
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        // An override of loadView that never calls setView still ends up with a plain full-frame
        // view.
        if (!view_) {
            view_ = std::make_shared<View>(Screen::mainScreen().applicationFrame());
        }
        loading_ = false;
        // Runs after loading_ is cleared, so viewDidLoad may use view() freely.
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    view_ = std::move(view);
}

void ViewController::loadView() {
    setView(std::make_shared<View>(Screen::mainScreen().applicationFrame()));
}

void ViewController::didReceiveMemoryWarning() {
    // Only a view that no window shows is dropped; the next view() call rebuilds it and calls
    // viewDidLoad again.
    if (view_ && view_->window() == nullptr) {
        viewWillUnload();
        view_.reset();
        viewDidUnload();
    }
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}

void ViewController::setTitle(const QString& title) {
    title_ = title;
    // Creating the navigation item here keeps its title in step with the screen's.
    navigationItem()->setTitle(title);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
    if (!navigationItem_) {
        navigationItem_ = std::make_shared<NavigationItem>(title_);
    }
    return navigationItem_;
}

NavigationController* ViewController::navigationController() const {
    for (ViewController* p = parent_; p != nullptr; p = p->parent_) {
        if (auto* nav = dynamic_cast<NavigationController*>(p)) {
            return nav;
        }
    }
    return nullptr;
}

ViewController* ViewController::host() {
    ViewController* h = this;
    while (h->parent_ != nullptr) {
        h = h->parent_;
    }
    return h;
}

Window* ViewController::hostWindow() {
    ViewController* h = host();
    if (h->isViewLoaded()) {
        if (Window* w = h->view_->window()) {
            return w;
        }
    }
    // With the host's view unloaded or outside any window, presentation falls back to the key
    // window.
    return Window::keyWindow();
}

ViewController* ViewController::presentingViewController() const {
    const ViewController* h = this;
    while (h->parent_ != nullptr) {
        h = h->parent_;
    }
    return h->presenting_;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    const ViewController* h = this;
    while (h->parent_ != nullptr) {
        h = h->parent_;
    }
    return h->presented_;
}

void ViewController::beginAppearance(bool appearing, bool animated) {
    if (appearing) {
        viewWillAppear(animated);
    } else {
        viewWillDisappear(animated);
    }
}

void ViewController::endAppearance(bool appearing, bool animated) {
    if (appearing) {
        viewDidAppear(animated);
    } else {
        viewDidDisappear(animated);
    }
}

void ViewController::completeRunningTransition() {
    Transition::completeRunning();
}

void ViewController::presentModalViewController(std::shared_ptr<ViewController> controller,
                                                bool animated) {
    presentViewController(std::move(controller), animated);
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller,
                                           bool animated, std::function<void()> completion) {
    // Any running transition is finished first so that presented_ and the covered flags are
    // settled before they are checked.
    Transition::completeRunning();
    ViewController* presenter = host();
    if (!controller || controller.get() == presenter) {
        return;
    }
    if (presenter->presented_) {
        ConsoleLog::write(QStringLiteral("Attempt to present a screen while a presentation is in "
                                         "progress or shown; ignored"));
        return;
    }
    Window* window = hostWindow();
    if (window == nullptr) {
        ConsoleLog::write(QStringLiteral("Attempt to present a screen without a window; ignored"));
        return;
    }
    // The link is set before the view loads, so viewDidLoad already sees presentingViewController.
    presenter->presented_ = controller;
    controller->presenting_ = presenter;

    auto presentedView = controller->view();
    presentedView->setFrame(window->bounds());
    const bool animate = Transition::animate(animated);
    // Order: the presented screen's will-appear, then the presenter's will-disappear; finish
    // reports did-disappear before did-appear.
    controller->beginAppearance(true, animated);
    presenter->beginAppearance(false, animated);

    std::weak_ptr<ViewController> weakPresented = controller;
    std::weak_ptr<ViewController> weakPresenter = presenter->weak_from_this();
    auto finish = [weakPresented, weakPresenter, presenter, animated, completion] {
        auto presented = weakPresented.lock();
        auto presenting = weakPresenter.lock();
        if (presenter->isViewLoaded()) {
            // The presenter is covered only at the end, so it stays visible beneath the slide or
            // flip.
            presenter->view_->setCovered(true);
        }
        presenter->endAppearance(false, animated);
        if (presented) {
            presented->endAppearance(true, animated);
        }
        if (completion) {
            completion();
        }
    };

    if (animate && controller->transitionStyle_ == ModalTransitionStyle::FlipHorizontal) {
        // The flip animates between snapshots of the window without and with the new view.
        const QImage before = window->snapshot();
        window->addSubview(presentedView);
        const QImage after = window->snapshot();
        Transition::flip(window->widget(), before, after, finish);
    } else if (animate) {
        window->addSubview(presentedView);
        const QPoint to = presentedView->widget()->pos();
        // The view starts with its top at the window's bottom edge and slides up to its place.
        Transition::slide(presentedView->widget(), QPoint(to.x(), window->widget()->height()), to,
                          finish);
    } else {
        window->addSubview(presentedView);
        finish();
    }
}

void ViewController::dismissModalViewControllerAnimated(bool animated) {
    dismissViewControllerAnimated(animated);
}

void ViewController::dismissViewControllerAnimated(bool animated,
                                                   std::function<void()> completion) {
    Transition::completeRunning();
    ViewController* self = host();
    // Called on the presenting side, it dismisses what that side presents; otherwise it dismisses
    // the screen itself through its presenter.
    ViewController* presenter = self->presented_ ? self : self->presenting_;
    if (presenter == nullptr || !presenter->presented_) {
        return;
    }
    std::shared_ptr<ViewController> presented = presenter->presented_;
    // Whatever the dismissed screen presents goes with it.
    if (presented->presented_) {
        // Nested presentations go first and without animation, so only one transition runs.
        presented->dismissViewControllerAnimated(false);
    }
    Window* window = presented->isViewLoaded() ? presented->view_->window() : nullptr;
    // A presented screen that is not shown in any window is dismissed without animation.
    const bool animate = Transition::animate(animated) && window != nullptr;
    presented->beginAppearance(false, animated);
    presenter->beginAppearance(true, animated);
    if (presenter->isViewLoaded()) {
        // Uncovering before the animation shows the presenter underneath the screen as it leaves.
        presenter->view_->setCovered(false);
    }
    auto keepPresenter = presenter->weak_from_this().lock();
    auto finish = [presenter, keepPresenter, presented, animated, completion] {
        if (presented->isViewLoaded()) {
            TextField::endEditingInside(presented->view_.get());
            presented->view_->removeFromSuperview();
            // The cover flag is cleared so a later presentation of the same controller starts
            // visible.
            presented->view_->setCovered(false);
        }
        presented->endAppearance(false, animated);
        presenter->endAppearance(true, animated);
        // Only clears the pair if it still refers to this screen; moving presented_ out leaves it
        // empty, so a new presentation can begin at once.
        if (presenter->presented_ == presented) {
            presented->presenting_ = nullptr;
            releaseLater(std::move(presenter->presented_));
        }
        if (completion) {
            completion();
        }
    };

    if (animate && presented->transitionStyle_ == ModalTransitionStyle::FlipHorizontal) {
        const QImage before = window->snapshot();
        // Hiding the presented view gives the after image; finish then removes it for real.
        presented->view_->setCovered(true);
        const QImage after = window->snapshot();
        Transition::flip(window->widget(), before, after, finish);
    } else if (animate) {
        QWidget* w = presented->view_->widget();
        Transition::slide(w, w->pos(), QPoint(w->x(), window->widget()->height()), finish);
    } else {
        finish();
    }
}
