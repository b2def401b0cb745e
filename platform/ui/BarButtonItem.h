#pragma once

#include "platform/ui/TargetAction.h"
#include "platform/ui/UiTypes.h"

#include <QString>
#include <functional>
#include <memory>

class View;

// A button of a navigation bar or a toolbar: a title (or a system item such as Done), a style
// and an action. The bar that shows it draws it as a view, reachable through view().
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    BarButtonItem(const QString& title, BarButtonItemStyle style, std::function<void()> action);
    template <class T>
    BarButtonItem(const QString& title, BarButtonItemStyle style, T* target, void (T::*action)())
        : BarButtonItem(title, style, TargetAction::make(target, action)) {}
    BarButtonItem(BarButtonSystemItem systemItem, std::function<void()> action);
    template <class T>
    BarButtonItem(BarButtonSystemItem systemItem, T* target, void (T::*action)())
        : BarButtonItem(systemItem, TargetAction::make(target, action)) {}

    QString title() const { return title_; }
    void setTitle(const QString& title);
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle style);
    bool isSystemItem() const { return isSystemItem_; }
    BarButtonSystemItem systemItem() const { return systemItem_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Fixed space width; 0 sizes the item to its title.
    double width() const { return width_; }
    void setWidth(double width);
    void setAction(std::function<void()> action) { action_ = std::move(action); }

    // What a tap on the item does: runs its action (when enabled).
    void trigger();

    // The view that shows the item now, or nullptr.
    View* view() const { return view_; }
    void setView(View* view) { view_ = view; }
    // One observer, the bar showing the item, redraws it on changes.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    void changed();
    QString title_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    bool isSystemItem_ = false;
    BarButtonSystemItem systemItem_ = BarButtonSystemItem::Done;
    bool enabled_ = true;
    double width_ = 0.0;
    std::function<void()> action_;
    std::function<void()> changed_;
    View* view_ = nullptr;
};
