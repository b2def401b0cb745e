#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

class BarButtonItem;

// The view that draws one bar button item in a navigation bar or a toolbar (or the back button
// of a navigation bar) and runs it when tapped.
class BarButton : public View {
public:
    // item: the item shown; a back button has an item whose action pops the bar.
    BarButton(std::shared_ptr<BarButtonItem> item, bool backButton);
    ~BarButton() override;

    BarButtonItem* item() const { return item_.get(); }
    bool isBackButton() const { return backButton_; }
    void setTintColor(const Color& tint);
    // Width that fits the title.
    QSizeF sizeThatFits(const QSizeF& size) const override;

    void paint(QPainter& painter) override;
    bool touchBegan(const QPointF& point) override;
    void touchMoved(const QPointF& point) override;
    void touchEnded(const QPointF& point) override;

private:
    std::shared_ptr<BarButtonItem> item_;
    bool backButton_ = false;
    bool highlighted_ = false;
    Color tint_;
};
