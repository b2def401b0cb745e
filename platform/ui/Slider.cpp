/*
 * Keeps a value between the minimum and the maximum and maps it to the thumb's x and back, with
 * the thumb's center travelling from half a diameter inside the left edge to half a diameter
 * inside the right. Touches move the thumb and send value changed during the drag when continuous,
 * or once on release otherwise.
 */
#include "platform/ui/Slider.h"

#include <QPainter>
#include <algorithm>

Slider::Slider(const QRectF& frame) : Control(frame) {
}

void Slider::setValue(float value, bool) {
    // If the maximum is below the minimum, the upper bound becomes the minimum, so the value
    // equals the minimum.
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    setNeedsDisplay();
}

void Slider::setMinimumValue(float value) {
    minimum_ = value;
    // Re-clamps the current value to the new range; the same happens for a new maximum.
    setValue(value_);
}

void Slider::setMaximumValue(float value) {
    maximum_ = value;
    setValue(value_);
}

double Slider::thumbDiameter() const {
    // The thumb's size follows the view's height, kept between 8 and 23 points.
    return std::clamp(bounds().height(), 8.0, 23.0);
}

float Slider::valueAtX(double x) const {
    const double d = thumbDiameter();
    const double span = bounds().width() - d;
    if (span <= 0) {
        return minimum_;
    }
    // Example: width 100 and height 30 give d = 23 and span = 77; x = 50 gives t = 0.5 and, for 0
    // to 1, the value 0.5. Any x left of 11.5 gives the minimum.
    const double t = std::clamp((x - d / 2) / span, 0.0, 1.0);
    return float(minimum_ + t * (maximum_ - minimum_));
}

double Slider::xForValue(float value) const {
    const double d = thumbDiameter();
    const double range = maximum_ - minimum_;
    const double t = range <= 0 ? 0.0 : (value - minimum_) / range;
    return d / 2 + t * (bounds().width() - d);
}

void Slider::paint(QPainter& painter) {
    const QRectF b = bounds();
    const double d = thumbDiameter();
    const double cy = b.height() / 2;
    const double x = xForValue(value_);
    const double track = 4;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.1, 0.45, 0.95));
    painter.drawRoundedRect(QRectF(d / 2, cy - track / 2, x - d / 2, track), 2, 2);
    painter.setBrush(QColor(190, 190, 190));
    painter.drawRoundedRect(QRectF(x, cy - track / 2, b.width() - d / 2 - x, track), 2, 2);
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    painter.setBrush(isHighlighted() ? QColor(225, 225, 225) : QColor(252, 252, 252));
    painter.drawEllipse(QPointF(x, cy), d / 2 - 0.5, d / 2 - 0.5);
}

void Slider::moveTo(double x, bool report) {
    const float before = value_;
    setValue(valueAtX(x));
    // Value changed goes out only when the value really moved.
    if (report && before != value_) {
        sendActionsForControlEvents(ControlEvent::ValueChanged);
    }
}

bool Slider::touchBegan(const QPointF& point) {
    if (!isEnabled()) {
        // A disabled slider still claims the touch but does nothing with it.
        return true;
    }
    setHighlighted(true);
    moveTo(point.x(), continuous_);
    return true;
}

void Slider::touchMoved(const QPointF& point) {
    if (isEnabled()) {
        moveTo(point.x(), continuous_);
    }
}

void Slider::touchEnded(const QPointF& point) {
    if (!isEnabled()) {
        return;
    }
    setHighlighted(false);
    moveTo(point.x(), continuous_);
    if (!continuous_) {
        // A slider that is not continuous reports once at release, whether or not the value
        // changed.
        sendActionsForControlEvents(ControlEvent::ValueChanged);
    }
}
