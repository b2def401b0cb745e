/*
 * Holds one level's title, bar buttons and back-button settings; each setter stores its value and
 * then calls the change handler, if one is set, so the bar showing the item can relay out.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/ui/BarButtonItem.h"

NavigationItem::NavigationItem(const QString& title) : title_(title) {
}

void NavigationItem::setTitle(const QString& title) {
    title_ = title;
    changed();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
    left_ = std::move(item);
    changed();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
    right_ = std::move(item);
    changed();
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    back_ = std::move(item);
    changed();
}

void NavigationItem::setHidesBackButton(bool hides) {
    hidesBackButton_ = hides;
    changed();
}

// With no handler set, a change is only stored and nobody is told.
void NavigationItem::changed() {
    if (changed_) {
        changed_();
    }
}
