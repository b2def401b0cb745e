#include "platform/ui/Switch.h"

#include "platform/ui/Font.h"

#include <QPainter>

// Draws and toggles an on/off switch whose size is always 79 x 27; the constructor keeps only the
// frame's origin. A tap that ends inside flips the state and sends value changed, while setOn only
// stores the state and redraws.
Switch::Switch(const QRectF& frame) : Control(QRectF(frame.topLeft(), fixedSize())) {
}

void Switch::setOn(bool on, bool) {
    on_ = on;
    setNeedsDisplay();
}

QSizeF Switch::sizeThatFits(const QSizeF&) const {
    return fixedSize();
}

void Switch::paint(QPainter& painter) {
    // Inset by half a point so the 1-point outline falls on whole pixels.
    const QRectF r = QRectF(QPointF(0, 0), fixedSize()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2;
    const QColor onColor = QColor::fromRgbF(0.0, 0.5, 0.95);
    painter.setPen(QPen(QColor(140, 140, 140), 1));
    painter.setBrush(on_ ? onColor : QColor(238, 238, 238));
    painter.drawRoundedRect(r, radius, radius);
    painter.setFont(Font::boldSystemFontOfSize(14).toQFont());
    // The knob is as wide as the track is tall: when on it sits at the right with ON centered in
    // the space to its left, and when off it sits at the left with OFF to its right.
    const double knob = r.height();
    if (on_) {
        painter.setPen(Qt::white);
        painter.drawText(QRectF(r.left(), r.top(), r.width() - knob, r.height()), Qt::AlignCenter,
                         QStringLiteral("ON"));
    } else {
        painter.setPen(QColor(110, 110, 110));
        painter.drawText(QRectF(r.left() + knob, r.top(), r.width() - knob, r.height()),
                         Qt::AlignCenter, QStringLiteral("OFF"));
    }
    const QRectF knobRect(on_ ? r.right() - knob : r.left(), r.top(), knob, knob);
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    painter.setBrush(isHighlighted() ? QColor(220, 220, 220) : QColor(250, 250, 250));
    painter.drawEllipse(knobRect);
    if (!isEnabled()) {
        painter.setPen(Qt::NoPen);
        // A translucent white layer drawn over everything dims a disabled switch.
        painter.setBrush(QColor(255, 255, 255, 120));
        painter.drawRoundedRect(r, radius, radius);
    }
}

bool Switch::touchBegan(const QPointF&) {
    if (isEnabled()) {
        setHighlighted(true);
    }
    // The touch is claimed even when the switch is disabled.
    return true;
}

void Switch::touchEnded(const QPointF& point) {
    if (!isEnabled()) {
        return;
    }
    setHighlighted(false);
    // Releasing outside the switch leaves it as it was, though the highlight still clears.
    if (bounds().contains(point)) {
        setOn(!on_);
        sendActionsForControlEvents(ControlEvent::ValueChanged);
    }
}
