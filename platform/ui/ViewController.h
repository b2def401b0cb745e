#pragma once

#include "platform/ui/UiTypes.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class NavigationController;
class NavigationItem;
class View;
class Window;

// A screen: owns its root view, built on first access (loadView, then viewDidLoad), and reports
// appearance. Controllers are held through std::shared_ptr; a presenting controller owns the one
// it presents until that one is dismissed, after which it is released (on the next turn of the
// event loop, so a screen may dismiss itself from its own button). An override of loadView builds
// the root view and hands it to setView.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The root view; loads it on first access.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);

    // Default: a plain view with the main screen's application frame.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}
    virtual void viewWillUnload() {}
    virtual void viewDidUnload() {}
    // Default: a loaded view that is not in a window is unloaded (viewWillUnload, viewDidUnload)
    // and built again at its next access.
    virtual void didReceiveMemoryWarning();
    // Default: portrait only. The desktop window never rotates; screens answer the query.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    std::shared_ptr<NavigationItem> navigationItem();
    // The navigation controller this screen is stacked in, if any.
    NavigationController* navigationController() const;
    ViewController* parentViewController() const { return parent_; }
    virtual std::vector<std::shared_ptr<ViewController>> childViewControllers() const { return {}; }

    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }

    // Presents over this screen's window (a container presents for its children). Ignored
    // while something is presented already.
    void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                               std::function<void()> completion = {});
    void presentModalViewController(std::shared_ptr<ViewController> controller, bool animated);
    // On the presenting screen: dismisses what it presents; on the presented screen: dismisses
    // itself.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    void dismissModalViewControllerAnimated(bool animated);
    ViewController* presentingViewController() const;
    std::shared_ptr<ViewController> presentedViewController() const;
    std::shared_ptr<ViewController> modalViewController() const {
        return presentedViewController();
    }

    // Appearance as reported by the window and by containers (calls the hooks above; a
    // container forwards them to its visible child).
    virtual void beginAppearance(bool appearing, bool animated);
    virtual void endAppearance(bool appearing, bool animated);

    // Finishes a running presentation or navigation animation at once.
    static void completeRunningTransition();

protected:
    void setParentViewController(ViewController* parent) { parent_ = parent; }
    friend class NavigationController;

private:
    ViewController* host();
    Window* hostWindow();

    std::shared_ptr<View> view_;
    QString title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    ViewController* parent_ = nullptr;
    ViewController* presenting_ = nullptr;
    std::shared_ptr<ViewController> presented_;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
    bool loading_ = false;
};
