/*
 * Orders the window's layers. The root controller's view sits at index 0. Above it come the input
 * accessory, then the input view, then the overlays in presentation order, and the status bar is
 * topmost. raiseTopLayers restores that order after every added subview. Appearance callbacks
 * bracket a root view change only while the widget is visible, so a hidden window defers them to
 * the first makeKeyAndVisible. Alerts show one at a time: alerts_ names the shown one,
 * pendingAlerts_ owns the rest in order, and overlays_ owns what is on screen.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowHost.h"

#include <QWidget>
#include <algorithm>

namespace {
// The window most recently made key; only that window's destructor clears it.
Window* currentKeyWindow = nullptr;
}

Window::Window(const QRectF& frame) : View(frame) {
    setTopLevel(true);
    widget()->setWindowTitle(QStringLiteral("Papyrant"));
    widget()->setFixedSize(frame.size().toSize());
    setBackgroundColor(Color::blackColor());
    statusBar_ =
        std::make_shared<StatusBar>(QRectF(0, 0, frame.width(), Screen::statusBarHeight()));
    addSubview(statusBar_);
}

Window::~Window() {
    if (currentKeyWindow == this) {
        currentKeyWindow = nullptr;
    }
    // The root screen outlives its view's place in this window only if someone else holds it.
    if (root_ && root_->isViewLoaded()) {
        root_->view()->removeFromSuperview();
    }
    if (host_ != nullptr) {
        // release() takes the screen widget out of the host's scene first, so deleting the host
        // does not delete the window's own widget with it.
        host_->release();
        delete host_;
    }
}

QWidget* Window::desktopWidget() const {
    return host_ != nullptr ? static_cast<QWidget*>(host_) : widget();
}

double Window::pixelsPerPoint() const {
    const double scale = host_ != nullptr ? host_->scale() : 1.0;
    // For example, a host scale of 0.75 on a display with device pixel ratio 2 gives 1.5 device
    // pixels per point.
    return scale * desktopWidget()->devicePixelRatioF();
}

Window* Window::keyWindow() {
    return currentKeyWindow;
}

void Window::makeKeyAndVisible() {
    currentKeyWindow = this;
    if (Application* application = Application::sharedApplication()) {
        // The status bar copies the application's activity indicator state at the moment the
        // window becomes key.
        statusBar_->setNetworkActivityIndicatorVisible(
            application->isNetworkActivityIndicatorVisible());
    }
    // Read before show(), so the root's appearance callbacks fire only on the first showing, not
    // on repeated calls.
    const bool wasVisible = widget()->isVisible();
    if (host_ == nullptr) {
        // The host is made once; later calls reuse it at whatever size the user gave it.
        host_ = new WindowHost(widget(), frame().size());
        host_->resize(host_->initialSize());
    }
    widget()->show();
    host_->show();
    host_->activateWindow();
    if (!wasVisible && root_) {
        root_->beginAppearance(true, false);
        root_->endAppearance(true, false);
    }
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    // Setting the same controller again sends no disappear and appear pair.
    if (controller == root_) {
        return;
    }
    const bool visible = widget()->isVisible();
    if (root_ && root_->isViewLoaded()) {
        // While hidden, controllers are swapped without callbacks; makeKeyAndVisible reports the
        // new root's appearance later.
        if (visible) {
            root_->beginAppearance(false, false);
        }
        root_->view()->removeFromSuperview();
        if (visible) {
            root_->endAppearance(false, false);
        }
    }
    root_ = std::move(controller);
    if (!root_) {
        return;
    }
    auto view = root_->view();
    view->setFrame(bounds());
    if (visible) {
        root_->beginAppearance(true, false);
    }
    // Index 0 keeps the root view below the status bar, the input views and the overlays.
    insertSubview(view, 0);
    if (visible) {
        root_->endAppearance(true, false);
    }
}

void Window::presentOverlay(std::shared_ptr<View> overlay) {
    if (!overlay) {
        return;
    }
    // Added to overlays_ before addSubview, so raiseTopLayers, run from didAddSubview, already
    // counts it among the overlays.
    overlays_.push_back(overlay);
    overlay->setFrame(bounds());
    addSubview(overlay);
    focusTopOverlay();
}

bool Window::focusTopOverlay() {
    // Keys go to the alert or sheet on top, also to one that waited in the queue.
    for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it) {
        QWidget* widget = (*it)->widget();
        // Overlays that take no focus are skipped, so keys go to the highest one that accepts
        // them.
        if (widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

void Window::enqueueAlert(std::shared_ptr<View> alert) {
    if (!alert) {
        return;
    }
    // A non-empty alerts_ means an alert is showing, so the new one waits in order.
    if (!alerts_.empty()) {
        pendingAlerts_.push_back(std::move(alert));
        return;
    }
    alerts_.push_back(alert.get());
    presentOverlay(std::move(alert));
}

void Window::dismissOverlay(View* overlay) {
    auto it = std::find_if(overlays_.begin(), overlays_.end(),
                           [overlay](const auto& v) { return v.get() == overlay; });
    if (it == overlays_.end()) {
        // An alert still waiting in the queue is dropped there, so it never appears.
        pendingAlerts_.erase(
            std::remove_if(pendingAlerts_.begin(), pendingAlerts_.end(),
                           [overlay](const auto& v) { return v.get() == overlay; }),
            pendingAlerts_.end());
        return;
    }
    // Holds the overlay alive until it has left the view tree, since erasing from overlays_ may
    // drop the last reference.
    auto keep = *it;
    overlays_.erase(it);
    keep->removeFromSuperview();
    const auto wasAlert = std::find(alerts_.begin(), alerts_.end(), overlay);
    if (wasAlert != alerts_.end()) {
        alerts_.erase(wasAlert);
        if (!pendingAlerts_.empty()) {
            auto next = pendingAlerts_.front();
            pendingAlerts_.pop_front();
            alerts_.push_back(next.get());
            // presentOverlay already focuses the top overlay, so the final focusTopOverlay call is
            // not needed on this path.
            presentOverlay(next);
            return;
        }
    }
    focusTopOverlay();
}

void Window::showInputViews(std::shared_ptr<View> inputView, std::shared_ptr<View> accessory) {
    hideInputViews();
    inputView_ = std::move(inputView);
    inputAccessory_ = std::move(accessory);
    const QRectF b = bounds();
    double bottom = b.height();
    if (inputView_) {
        // A view with zero or negative height gets 216 points, and an accessory gets 44. In a
        // 480-point-tall window with both, the input view sits at y 264 and the accessory at y
        // 220.
        const double h = inputView_->frame().height() > 0 ? inputView_->frame().height() : 216;
        bottom -= h;
        inputView_->setFrame(QRectF(0, bottom, b.width(), h));
        addSubview(inputView_);
    }
    if (inputAccessory_) {
        const double h =
            inputAccessory_->frame().height() > 0 ? inputAccessory_->frame().height() : 44;
        bottom -= h;
        inputAccessory_->setFrame(QRectF(0, bottom, b.width(), h));
        addSubview(inputAccessory_);
    }
}

void Window::hideInputViews() {
    for (auto* view : {&inputView_, &inputAccessory_}) {
        // A view that has since moved to another superview is left there; only this window's
        // reference is dropped.
        if (*view && (*view)->superview() == this) {
            (*view)->removeFromSuperview();
        }
        view->reset();
    }
}

void Window::didAddSubview(View*) {
    raiseTopLayers();
}

void Window::raiseTopLayers() {
    // A call that arrives while layers are being raised returns at once.
    if (raising_) {
        return;
    }
    raising_ = true;
    // Each raise puts a widget above all earlier ones, so this order ends with the status bar
    // topmost and the overlays above the input views.
    for (auto* view : {inputAccessory_.get(), inputView_.get()}) {
        if (view != nullptr && view->superview() == this) {
            view->widget()->raise();
        }
    }
    for (const auto& overlay : overlays_) {
        overlay->widget()->raise();
    }
    if (statusBar_) {
        statusBar_->widget()->raise();
    }
    raising_ = false;
}
