#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

class BarButton;
class Label;
class NavigationBarDelegate;
class NavigationItem;

// The title bar: a stack of navigation items, of which the top one is shown (title, left and
// right buttons; a back button to the item below when the top one has no left button).
class NavigationBar : public View {
public:
    explicit NavigationBar(const QRectF& frame = QRectF(0, 0, 320, 44));
    ~NavigationBar() override;

    Color tintColor() const { return tint_; }
    void setTintColor(const Color& tint);
    NavigationBarDelegate* delegate() const { return delegate_; }
    void setDelegate(NavigationBarDelegate* delegate) { delegate_ = delegate; }

    void pushNavigationItem(std::shared_ptr<NavigationItem> item, bool animated);
    std::shared_ptr<NavigationItem> popNavigationItemAnimated(bool animated);
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated);
    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
    std::shared_ptr<NavigationItem> topItem() const;
    std::shared_ptr<NavigationItem> backItem() const;

    // The views now showing the title and the buttons (nullptr when absent).
    Label* titleLabel() const { return titleLabel_.get(); }
    BarButton* leftButton() const { return left_.get(); }
    BarButton* rightButton() const { return right_.get(); }
    BarButton* backButton() const { return back_.get(); }

    // A navigation controller takes over what the back button does.
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

    void paintBackground(QPainter& painter) override;
    void layoutSubviews() override;

private:
    void rebuild();
    void backTapped();
    void watch(const std::shared_ptr<NavigationItem>& item, bool watching);

    Color tint_;
    NavigationBarDelegate* delegate_ = nullptr;
    std::vector<std::shared_ptr<NavigationItem>> items_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<BarButton> left_;
    std::shared_ptr<BarButton> right_;
    std::shared_ptr<BarButton> back_;
    std::function<void()> backAction_;
};
