/*
 * Shows the top of a stack of NavigationItems: a centred title label made once, plus left, right
 * or back BarButtons that are rebuilt from scratch whenever the stack, the tint or the top item
 * changes. At most one item, the top, carries a change handler pointing at this bar; watch() moves
 * it as items are pushed, popped or replaced. The delegate can veto pushes and pops and is told
 * after each one. layoutSubviews puts the buttons at the edges and fits the title between them,
 * and paintBackground draws a gradient from the tint.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/BarButton.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBarDelegate.h"
#include "platform/ui/NavigationItem.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace {
QColor opaqueTint(const Color& tint) {
    // A translucent tint is drawn over the bar's own dark base, as the phone does.
    const double a = tint.alpha();
    // Each channel blends the tint with a 0.25 grey by the tint's alpha: red 1 at alpha 0.5 gives
    // 0.5 + 0.125 = 0.625.
    const double base = 0.25;
    return QColor::fromRgbF(tint.red() * a + base * (1 - a), tint.green() * a + base * (1 - a),
                            tint.blue() * a + base * (1 - a));
}
} // namespace

NavigationBar::NavigationBar(const QRectF& frame)
    : View(frame), tint_(Color::colorWithRed(0.43, 0.52, 0.64, 1)) {
    titleLabel_ = std::make_shared<Label>(QRectF());
    titleLabel_->setFont(Font::boldSystemFontOfSize(20));
    titleLabel_->setTextColor(Color::whiteColor());
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setUserInteractionEnabled(false);
    addSubview(titleLabel_);
    setAutoresizingMask(AutoresizingFlag::FlexibleWidth);
}

NavigationBar::~NavigationBar() {
    // These handlers capture this, so they are cleared before the bar goes; otherwise an item that
    // outlives the bar would call into it.
    for (auto* button : {&left_, &right_, &back_}) {
        if (*button) {
            (*button)->item()->setChangeHandler({});
        }
    }
    for (const auto& item : items_) {
        watch(item, false);
    }
}

void NavigationBar::setTintColor(const Color& tint) {
    tint_ = tint;
    rebuild();
}

void NavigationBar::watch(const std::shared_ptr<NavigationItem>& item, bool watching) {
    if (!item) {
        return;
    }
    if (watching) {
        // The top item's changes (title, buttons) rebuild the whole bar.
        item->setChangeHandler([this] { rebuild(); });
    } else {
        item->setChangeHandler({});
    }
}

// The animated flag is ignored. A null item or a delegate veto leaves the stack unchanged and
// calls neither the handler nor didPushItem.
void NavigationBar::pushNavigationItem(std::shared_ptr<NavigationItem> item, bool) {
    if (!item) {
        return;
    }
    if (delegate_ != nullptr && !delegate_->shouldPushItem(this, item.get())) {
        return;
    }
    // The old top stops being watched before the push, so only the new top triggers rebuilds.
    watch(topItem(), false);
    items_.push_back(item);
    watch(item, true);
    rebuild();
    if (delegate_ != nullptr) {
        delegate_->didPushItem(this, item.get());
    }
}

std::shared_ptr<NavigationItem> NavigationBar::popNavigationItemAnimated(bool) {
    // Returns nullptr for an empty stack or a veto, otherwise the removed item.
    if (items_.empty()) {
        return nullptr;
    }
    auto item = items_.back();
    if (delegate_ != nullptr && !delegate_->shouldPopItem(this, item.get())) {
        return nullptr;
    }
    watch(item, false);
    items_.pop_back();
    // The item now on top is watched again.
    watch(topItem(), true);
    rebuild();
    if (delegate_ != nullptr) {
        delegate_->didPopItem(this, item.get());
    }
    return item;
}

// The whole stack is replaced without consulting or notifying the delegate.
void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool) {
    watch(topItem(), false);
    items_ = std::move(items);
    watch(topItem(), true);
    rebuild();
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const {
    return items_.empty() ? nullptr : items_.back();
}

std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void NavigationBar::backTapped() {
    // An installed back action replaces the default pop, so its owner decides what the back button
    // does.
    if (backAction_) {
        backAction_();
    } else {
        popNavigationItemAnimated(true);
    }
}

void NavigationBar::rebuild() {
    // The old buttons are detached and their items' handlers cleared before new ones are made.
    for (auto* button : {&left_, &right_, &back_}) {
        if (*button) {
            (*button)->item()->setChangeHandler({});
            (*button)->removeFromSuperview();
            button->reset();
        }
    }
    auto top = topItem();
    titleLabel_->setText(top ? top->title() : QString());
    // A left button item wins over the back button. A back button appears only when an item lies
    // below the top and the top does not hide it.
    if (top && top->leftBarButtonItem()) {
        left_ = std::make_shared<BarButton>(top->leftBarButtonItem(), false);
    } else if (auto back = backItem(); back && top && !top->hidesBackButton()) {
        // The title is the lower item's backBarButtonItem title, else its own title, else "Back".
        const QString title = back->backBarButtonItem() ? back->backBarButtonItem()->title()
                              : back->title().isEmpty() ? QStringLiteral("Back")
                                                        : back->title();
        auto item = std::make_shared<BarButtonItem>(title, BarButtonItemStyle::Bordered,
                                                    [this] { backTapped(); });
        back_ = std::make_shared<BarButton>(item, true);
    }
    if (top && top->rightBarButtonItem()) {
        right_ = std::make_shared<BarButton>(top->rightBarButtonItem(), false);
    }
    for (auto* button : {&left_, &right_, &back_}) {
        if (*button) {
            (*button)->setTintColor(tint_);
            (*button)->item()->setChangeHandler([this] { layoutSubviews(); });
            addSubview(*button);
        }
    }
    layoutSubviews();
    setNeedsDisplay();
}

void NavigationBar::layoutSubviews() {
    const QRectF b = bounds();
    const double buttonHeight = 30;
    const double y = (b.height() - buttonHeight) / 2;
    double leftEdge = 5;
    double rightEdge = b.width() - 5;
    // rebuild makes a left button or a back button, never both, so this single slot serves either.
    // Its width is capped at a third of the bar.
    if (BarButton* l = left_ ? left_.get() : back_.get()) {
        const QSizeF s = l->sizeThatFits(b.size());
        l->setFrame(QRectF(5, y, qMin(s.width(), b.width() / 3), buttonHeight));
        leftEdge = l->frame().right() + 5;
        l->setNeedsDisplay();
    }
    if (right_) {
        const QSizeF s = right_->sizeThatFits(b.size());
        const double w = qMin(s.width(), b.width() / 3);
        right_->setFrame(QRectF(b.width() - 5 - w, y, w, buttonHeight));
        rightEdge = right_->frame().left() - 5;
        right_->setNeedsDisplay();
    }
    // The title is centred on the bar; when a wide button leaves it too little room there, it
    // moves towards the other side, as far as the space between the buttons allows, and is cut
    // short only when even that space is too narrow.
    const double span = qMax(0.0, rightEdge - leftEdge);
    // ceil and +1 stop a fractional width from eliding a title that would just fit.
    const double width = qMin(span, std::ceil(titleLabel_->sizeThatFits(b.size()).width()) + 1);
    // On a 320-point bar with edges 80 and 300 and a 200-point title, the centred x of 60 is
    // clamped to 80. width ≤ span keeps the lower bound at or below the upper one.
    const double x = qBound(leftEdge, (b.width() - width) / 2, rightEdge - width);
    titleLabel_->setFrame(QRectF(x, 0, width, b.height()));
}

void NavigationBar::paintBackground(QPainter& painter) {
    const QRectF r = bounds();
    const QColor base = opaqueTint(tint_);
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    // The gradient runs from 130% lighter at the top to 110% darker at the bottom, and a 160%
    // darker line closes it.
    gradient.setColorAt(0, base.lighter(130));
    gradient.setColorAt(1, base.darker(110));
    painter.fillRect(r, gradient);
    painter.setPen(base.darker(160));
    // The half-point shift puts the line inside the bar's last row instead of straddling its
    // bottom edge.
    painter.drawLine(r.bottomLeft() - QPointF(0, 0.5), r.bottomRight() - QPointF(0, 0.5));
}
