/*
 * Lays out a row of bar button items. setItems makes one BarButton per item and keeps a null slot
 * for fixed and flexible spaces, so buttons_ stays index-aligned with items_. layoutSubviews runs
 * again whenever an item reports a change. Layout first sums the fixed widths, then gives the
 * leftover width in equal shares to the flexible spaces.
 */
#include "platform/ui/Toolbar.h"

#include "platform/ui/BarButton.h"
#include "platform/ui/BarButtonItem.h"

#include <QLinearGradient>
#include <QPainter>

Toolbar::Toolbar(const QRectF& frame)
    : View(frame), tint_(Color::colorWithRed(0.43, 0.52, 0.64, 1)) {
    setAutoresizingMask(AutoresizingFlag::FlexibleWidth);
}

// The change handlers capture this, and an item may outlive the toolbar, so they are cleared here
// before the toolbar goes away.
Toolbar::~Toolbar() {
    for (const auto& button : buttons_) {
        if (button) {
            button->item()->setChangeHandler({});
        }
    }
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    // Old buttons are detached and their handlers cleared before the new items replace them; the
    // animated flag is not used.
    for (const auto& button : buttons_) {
        if (button) {
            button->item()->setChangeHandler({});
            button->removeFromSuperview();
        }
    }
    buttons_.clear();
    items_ = std::move(items);
    for (const auto& item : items_) {
        if (item->isSystemItem() && (item->systemItem() == BarButtonSystemItem::FlexibleSpace ||
                                     item->systemItem() == BarButtonSystemItem::FixedSpace)) {
            buttons_.push_back(nullptr);
            continue;
        }
        auto button = std::make_shared<BarButton>(item, false);
        button->setTintColor(tint_);
        // Captures the raw toolbar pointer; the destructor and the next setItems clear it.
        item->setChangeHandler([this] { layoutSubviews(); });
        addSubview(button);
        buttons_.push_back(button);
    }
    layoutSubviews();
}

void Toolbar::setTintColor(const Color& tint) {
    tint_ = tint;
    for (const auto& button : buttons_) {
        if (button) {
            button->setTintColor(tint);
        }
    }
    setNeedsDisplay();
}

void Toolbar::layoutSubviews() {
    const QRectF b = bounds();
    const double margin = 6;
    double used = 0;
    int flexible = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Returns without layout when buttons_ is shorter than items_, because both loops index
        // buttons_ by the same i as items_.
        if (buttons_.size() <= i) {
            return;
        }
        if (buttons_[i]) {
            used += buttons_[i]->sizeThatFits(b.size()).width() + margin;
        } else if (items_[i]->systemItem() == BarButtonSystemItem::FlexibleSpace) {
            ++flexible;
        } else {
            used += items_[i]->width();
        }
    }
    // Example: width 320 and two buttons 60 wide give used 132 and spare 320 - 6 - 132 = 182; a
    // single flexible space then moves x by 182. The division by flexible only runs in the
    // flexible branch, so it is never zero there.
    const double spare = qMax(0.0, b.width() - margin - used);
    double x = margin;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (buttons_[i]) {
            const double w = buttons_[i]->sizeThatFits(b.size()).width();
            // Each button is 30 high and centred vertically; a 44-high bar puts it at y 7.
            buttons_[i]->setFrame(QRectF(x, (b.height() - 30) / 2, w, 30));
            buttons_[i]->setNeedsDisplay();
            x += w + margin;
        } else if (items_[i]->systemItem() == BarButtonSystemItem::FlexibleSpace) {
            x += spare / flexible;
        } else {
            x += items_[i]->width();
        }
    }
}

void Toolbar::paintBackground(QPainter& painter) {
    const QRectF r = bounds();
    QColor base = tint_.toQColor();
    // Alpha is forced to 1, so a translucent tint still gives an opaque bar.
    base.setAlphaF(1.0);
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, base.lighter(130));
    gradient.setColorAt(1, base.darker(110));
    painter.fillRect(r, gradient);
}
