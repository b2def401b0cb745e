#pragma once

#include "platform/ui/Control.h"

// A horizontal slider from minimumValue to maximumValue (0 to 1 by default). Pressing on the
// track moves the thumb there; dragging follows the pointer; each change sends value changed.
class Slider : public Control {
public:
    explicit Slider(const QRectF& frame = {});

    float value() const { return value_; }
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimum_; }
    void setMinimumValue(float value);
    float maximumValue() const { return maximum_; }
    void setMaximumValue(float value);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    // The value the thumb takes when the pointer is at x (view coordinates).
    float valueAtX(double x) const;
    double xForValue(float value) const;

    void paint(QPainter& painter) override;
    bool touchBegan(const QPointF& point) override;
    void touchMoved(const QPointF& point) override;
    void touchEnded(const QPointF& point) override;

private:
    double thumbDiameter() const;
    void moveTo(double x, bool report);
    float value_ = 0.0f;
    float minimum_ = 0.0f;
    float maximum_ = 1.0f;
    bool continuous_ = true;
};
