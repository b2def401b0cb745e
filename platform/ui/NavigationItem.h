#pragma once

#include <QString>
#include <functional>
#include <memory>

class BarButtonItem;

// What a navigation bar shows for one level: a title and the left and right bar buttons.
class NavigationItem {
public:
    explicit NavigationItem(const QString& title = {});

    QString title() const { return title_; }
    void setTitle(const QString& title);
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    // The button the next level's bar shows to come back here; default: this item's title.
    std::shared_ptr<BarButtonItem> backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides);

    // One observer, the bar showing the item, relays it out on changes.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    void changed();
    QString title_;
    std::shared_ptr<BarButtonItem> left_;
    std::shared_ptr<BarButtonItem> right_;
    std::shared_ptr<BarButtonItem> back_;
    bool hidesBackButton_ = false;
    std::function<void()> changed_;
};
