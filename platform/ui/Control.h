#pragma once

#include "platform/ui/TargetAction.h"
#include "platform/ui/View.h"

#include <functional>
#include <vector>

// A view that reports user actions to targets for control events (touch up inside, value
// changed). Targets are not owned.
class Control : public View {
public:
    explicit Control(const QRectF& frame = {});

    void addTarget(std::function<void()> action, ControlEvents events);
    template <class T> void addTarget(T* target, void (T::*action)(), ControlEvents events) {
        addTarget(TargetAction::make(target, action), events);
    }
    template <class T, class S>
    void addTarget(T* target, void (T::*action)(S*), ControlEvents events) {
        auto call = TargetAction::make(target, action);
        addTarget([call, this] { call(static_cast<S*>(this)); }, events);
    }
    void removeAllTargets() { targets_.clear(); }
    // Runs the actions registered for any of the events; the control stays alive meanwhile.
    void sendActionsForControlEvents(ControlEvents events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    ControlState state() const;

protected:
    Control(const QRectF& frame, QWidget* widget);

private:
    struct Target {
        std::function<void()> action;
        ControlEvents events;
    };
    std::vector<Target> targets_;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool selected_ = false;
};
