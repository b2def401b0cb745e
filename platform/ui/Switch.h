#pragma once

#include "platform/ui/Control.h"

// An on/off switch of fixed size (79 x 27 points). A tap flips it and sends value changed;
// setOn from code sends nothing.
class Switch : public Control {
public:
    explicit Switch(const QRectF& frame = {});

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);

    QSizeF sizeThatFits(const QSizeF& size) const override;
    void paint(QPainter& painter) override;
    bool touchBegan(const QPointF& point) override;
    void touchEnded(const QPointF& point) override;

    static QSizeF fixedSize() { return QSizeF(79, 27); }

private:
    bool on_ = false;
};
