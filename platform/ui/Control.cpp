/*
 * Implements target dispatch and the enabled, highlighted and selected flags. Each flag setter
 * requests a redraw, and state() reduces the flags to one state by priority.
 */
#include "platform/ui/Control.h"

#include <QWidget>

Control::Control(const QRectF& frame) : View(frame) {
}

Control::Control(const QRectF& frame, QWidget* widget) : View(frame, widget) {
}

void Control::addTarget(std::function<void()> action, ControlEvents events) {
    // Empty functions are dropped, so dispatch never calls an empty std::function.
    if (action) {
        targets_.push_back({std::move(action), events});
    }
}

void Control::sendActionsForControlEvents(ControlEvents events) {
    auto keep = weak_from_this().lock();
    // The targets are copied so an action may add or remove targets without upsetting the loop.
    // keep holds the control alive if an action releases it; it stays empty when the control is
    // not shared-owned.
    const auto targets = targets_;
    for (const auto& target : targets) {
        if (target.events & events) {
            target.action();
        }
    }
}

void Control::setEnabled(bool enabled) {
    enabled_ = enabled;
    setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void Control::setSelected(bool selected) {
    selected_ = selected;
    setNeedsDisplay();
}

ControlState Control::state() const {
    // Disabled wins over highlighted, which wins over selected: a disabled, selected control
    // reports Disabled.
    if (!enabled_) {
        return ControlState::Disabled;
    }
    if (highlighted_) {
        return ControlState::Highlighted;
    }
    if (selected_) {
        return ControlState::Selected;
    }
    return ControlState::Normal;
}
