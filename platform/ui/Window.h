#pragma once

#include "platform/ui/View.h"

#include <deque>
#include <memory>
#include <vector>

class StatusBar;
class ViewController;
class WindowHost;

// The one desktop window: the main screen's size in points, the status bar across its top, the
// root screen's view with presentations over it, and above those the input views of the
// focused text field, alerts and action sheets. Alerts queue: one shows at a time. Once shown,
// the screen sits in a resizable desktop window (WindowHost) that draws it scaled to fit.
class Window : public View {
public:
    explicit Window(const QRectF& frame);
    ~Window() override;

    static Window* keyWindow();
    void makeKeyAndVisible();
    bool isKeyWindow() const { return keyWindow() == this; }

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);
    StatusBar* statusBar() const { return statusBar_.get(); }
    // The window on the desktop (title, size, minimising): the host once shown, else the widget.
    QWidget* desktopWidget() const;
    WindowHost* host() const { return host_; }
    // Desktop device pixels per point as the window is drawn now.
    double pixelsPerPoint() const;

    // Alerts and sheets: kept alive while shown, drawn over everything but the status bar.
    void presentOverlay(std::shared_ptr<View> overlay);
    // Shows an alert now, or after the alerts before it have gone.
    void enqueueAlert(std::shared_ptr<View> alert);
    // Takes an alert or sheet away; the next queued alert follows.
    void dismissOverlay(View* overlay);
    std::vector<std::shared_ptr<View>> overlays() const { return overlays_; }
    // Gives the keyboard to the topmost alert or sheet that takes keys; false when none does.
    bool focusTopOverlay();

    // The input view (in place of the keyboard) and its accessory at the bottom of the window.
    void showInputViews(std::shared_ptr<View> inputView, std::shared_ptr<View> accessory);
    void hideInputViews();
    View* inputView() const { return inputView_.get(); }
    View* inputAccessoryView() const { return inputAccessory_.get(); }

protected:
    void didAddSubview(View* view) override;

private:
    void raiseTopLayers();

    std::shared_ptr<ViewController> root_;
    std::shared_ptr<StatusBar> statusBar_;
    WindowHost* host_ = nullptr;
    std::vector<std::shared_ptr<View>> overlays_;
    std::deque<std::shared_ptr<View>> pendingAlerts_;
    std::vector<View*> alerts_;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> inputAccessory_;
    bool raising_ = false;
};
