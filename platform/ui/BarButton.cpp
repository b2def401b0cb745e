/*
 * Draws one bar button item as a bordered rounded box, a back-arrow shape or a plain title, and
 * runs the item's action on a tap. The constructor links the view to its item. The destructor
 * clears that link only if the item still points here, so a newer view showing the same item keeps
 * its link. The touch handlers keep a highlight flag that follows whether the finger is inside the
 * bounds, and paint reads it to darken the fill.
 */
#include "platform/ui/BarButton.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

BarButton::BarButton(std::shared_ptr<BarButtonItem> item, bool backButton)
    : View(QRectF(0, 0, 50, 30)), item_(std::move(item)), backButton_(backButton),
      tint_(Color::colorWithRed(0.3, 0.4, 0.6, 1)) {
    item_->setView(this);
}

BarButton::~BarButton() {
    if (item_->view() == this) {
        item_->setView(nullptr);
    }
}

void BarButton::setTintColor(const Color& tint) {
    tint_ = tint;
    setNeedsDisplay();
}

// A fixed item width wins. Otherwise the width is the bold 12-point title width plus padding, with
// a minimum: a 30-wide title on a back button gives max(50, 30 + 26) = 56.
QSizeF BarButton::sizeThatFits(const QSizeF&) const {
    if (item_->width() > 0) {
        return QSizeF(item_->width(), 30);
    }
    const QFontMetricsF metrics(Font::boldSystemFontOfSize(12).toQFont());
    const double text = metrics.horizontalAdvance(item_->title());
    const double padding = backButton_ ? 26 : 20;
    return QSizeF(qMax(backButton_ ? 50.0 : 40.0, text + padding), 30);
}

void BarButton::paint(QPainter& painter) {
    const QRectF r = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = tint_.toQColor();
    // Forces the tint opaque so that a translucent tint colour still gives a solid button.
    fill.setAlphaF(1.0);
    if (item_->style() == BarButtonItemStyle::Done) {
        fill = QColor::fromRgbF(0.15, 0.38, 0.85);
    }
    if (highlighted_) {
        fill = fill.darker(140);
    }
    // Plain items draw only their title, but a back button always gets its arrow shape.
    const bool plain = item_->style() == BarButtonItemStyle::Plain && !backButton_;
    if (!plain) {
        QPainterPath path;
        if (backButton_) {
            const double arrow = 10;
            path.moveTo(r.left(), r.center().y());
            path.lineTo(r.left() + arrow, r.top());
            path.lineTo(r.right() - 4, r.top());
            path.quadTo(r.right(), r.top(), r.right(), r.top() + 4);
            path.lineTo(r.right(), r.bottom() - 4);
            path.quadTo(r.right(), r.bottom(), r.right() - 4, r.bottom());
            path.lineTo(r.left() + arrow, r.bottom());
            path.closeSubpath();
        } else {
            path.addRoundedRect(r, 5, 5);
        }
        painter.setPen(QPen(fill.darker(160), 1));
        painter.setBrush(fill);
        painter.drawPath(path);
    }
    QColor text = item_->isEnabled() ? Qt::white : QColor(255, 255, 255, 110);
    painter.setPen(text);
    painter.setFont(Font::boldSystemFontOfSize(12).toQFont());
    QRectF textRect = bounds();
    if (backButton_) {
        // Shifts the text right so that it centres in the body past the arrow.
        textRect.adjust(8, 0, 0, 0);
    }
    painter.drawText(textRect, Qt::AlignCenter, item_->title());
}

bool BarButton::touchBegan(const QPointF&) {
    if (!item_->isEnabled()) {
        return true;
    }
    highlighted_ = true;
    setNeedsDisplay();
    return true;
}

void BarButton::touchMoved(const QPointF& point) {
    const bool inside = bounds().contains(point);
    if (inside != highlighted_ && item_->isEnabled()) {
        highlighted_ = inside;
        setNeedsDisplay();
    }
}

void BarButton::touchEnded(const QPointF& point) {
    highlighted_ = false;
    setNeedsDisplay();
    if (bounds().contains(point)) {
        // Holds the item and this view alive while the action runs, because the action may remove
        // this button and drop the last references to either.
        auto keep = item_;
        auto self = weak_from_this().lock();
        keep->trigger();
    }
}
