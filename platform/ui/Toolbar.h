#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

class BarButton;
class BarButtonItem;

// A bar of bar button items from left to right; flexible spaces share the room left over.
class Toolbar : public View {
public:
    explicit Toolbar(const QRectF& frame = QRectF(0, 0, 320, 44));
    ~Toolbar() override;

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    Color tintColor() const { return tint_; }
    void setTintColor(const Color& tint);

    void layoutSubviews() override;
    void paintBackground(QPainter& painter) override;

private:
    std::vector<std::shared_ptr<BarButtonItem>> items_;
    std::vector<std::shared_ptr<BarButton>> buttons_;
    Color tint_;
};
