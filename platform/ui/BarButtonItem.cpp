/*
 * Holds a bar button's title, style, enabled flag and width, and calls a single change handler
 * after each setter so the bar showing the item can redraw. The constructor gives system items a
 * fixed title and style.
 */
#include "platform/ui/BarButtonItem.h"

BarButtonItem::BarButtonItem(const QString& title, BarButtonItemStyle style,
                             std::function<void()> action)
    : title_(title), style_(style), action_(std::move(action)) {
}

BarButtonItem::BarButtonItem(BarButtonSystemItem systemItem, std::function<void()> action)
    : isSystemItem_(true), systemItem_(systemItem), action_(std::move(action)) {
    switch (systemItem) {
    case BarButtonSystemItem::Done:
        title_ = QStringLiteral("Done");
        style_ = BarButtonItemStyle::Done;
        break;
    case BarButtonSystemItem::Cancel:
        title_ = QStringLiteral("Cancel");
        style_ = BarButtonItemStyle::Bordered;
        break;
    case BarButtonSystemItem::Edit:
        title_ = QStringLiteral("Edit");
        style_ = BarButtonItemStyle::Bordered;
        break;
    case BarButtonSystemItem::Save:
        title_ = QStringLiteral("Save");
        style_ = BarButtonItemStyle::Done;
        break;
    case BarButtonSystemItem::Add:
        title_ = QStringLiteral("+");
        style_ = BarButtonItemStyle::Bordered;
        break;
    // Space items keep an empty title and the Plain default style.
    case BarButtonSystemItem::FlexibleSpace:
    case BarButtonSystemItem::FixedSpace:
        break;
    }
}

void BarButtonItem::setTitle(const QString& title) {
    title_ = title;
    changed();
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
    style_ = style;
    changed();
}

void BarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    changed();
}

void BarButtonItem::setWidth(double width) {
    width_ = width;
    changed();
}

// Does nothing when the item is disabled or has no action. The item is pinned and the action
// copied before the call, because the action may replace itself or release the item while it runs.
void BarButtonItem::trigger() {
    if (!enabled_ || !action_) {
        return;
    }
    auto keep = weak_from_this().lock();
    auto action = action_;
    action();
}

void BarButtonItem::changed() {
    if (changed_) {
        changed_();
    }
}
