#pragma once

#include "platform/ui/TargetAction.h"
#include "platform/ui/UiTypes.h"

#include <QPointF>
#include <functional>
#include <memory>
#include <vector>

class GestureRecognizerDelegate;
class View;

// Base of the gesture recognisers: a state, actions called at every state report, a
// non-owning delegate and the view it is attached to (View::addGestureRecognizer).
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer*)>;

    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    void addTarget(Action action);
    template <class T, class R> void addTarget(T* target, void (T::*action)(R*)) {
        auto call = TargetAction::make(target, action);
        addTarget([call](GestureRecognizer* r) { call(static_cast<R*>(r)); });
    }

    View* view() const { return view_; }
    GestureRecognizerState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    GestureRecognizerDelegate* delegate() const { return delegate_; }
    void setDelegate(GestureRecognizerDelegate* delegate) { delegate_ = delegate; }
    // Where the gesture is now, in the given view's coordinates (nullptr: the window).
    QPointF locationInView(const View* view) const;

    // Used by View::addGestureRecognizer.
    void setView(View* view);

    // Desktop input: how many fingers a drag with these modifiers stands for.
    virtual bool acceptsTouchCount(int touches) const = 0;
    // Fed by the desktop input tracker with window positions.
    virtual void trackBegan(const QPointF& windowPoint) = 0;
    virtual void trackMoved(const QPointF& windowPoint) = 0;
    virtual void trackEnded(const QPointF& windowPoint) = 0;

protected:
    void setState(GestureRecognizerState state);
    QPointF currentWindowPoint_;

private:
    std::vector<Action> actions_;
    View* view_ = nullptr;
    GestureRecognizerDelegate* delegate_ = nullptr;
    GestureRecognizerState state_ = GestureRecognizerState::Possible;
    bool enabled_ = true;
};
