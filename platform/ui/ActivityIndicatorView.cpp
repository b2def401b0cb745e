#include "platform/ui/ActivityIndicatorView.h"

#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace {
QSizeF naturalSize(ActivityIndicatorViewStyle style) {
    return style == ActivityIndicatorViewStyle::WhiteLarge ? QSizeF(37, 37) : QSizeF(20, 20);
}
} // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style, const QRectF& frame)
    : View(frame.isEmpty() ? QRectF(frame.topLeft(), naturalSize(style)) : frame), style_(style) {
    timer_ = new QTimer(widget());
    timer_->setInterval(80);
    QObject::connect(timer_, &QTimer::timeout, widget(), [this] {
        phase_ = (phase_ + 1) % 12;
        setNeedsDisplay();
    });
    setHidden(true);
}

// The widget outlives the view by a turn of the event loop; its timer must not.
ActivityIndicatorView::~ActivityIndicatorView() {
    delete timer_;
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
    timer_->start();
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    timer_->stop();
    if (hidesWhenStopped_) {
        setHidden(true);
    }
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    if (!animating_) {
        setHidden(hides);
    }
}

void ActivityIndicatorView::paint(QPainter& painter) {
    const QSizeF natural = naturalSize(style_);
    const QPointF c = bounds().center();
    const double outer = natural.width() / 2;
    const double inner = outer * 0.45;
    const QColor base =
        style_ == ActivityIndicatorViewStyle::Gray ? QColor(100, 100, 100) : QColor(Qt::white);
    for (int i = 0; i < 12; ++i) {
        const double angle = (i * 30.0 - 90.0) * M_PI / 180.0;
        QColor tick = base;
        tick.setAlphaF(animating_ ? ((i + 12 - phase_) % 12 + 1) / 12.0 : 0.5);
        painter.setPen(QPen(tick, outer / 5.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(c + QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                         c + QPointF(std::cos(angle) * outer * 0.9, std::sin(angle) * outer * 0.9));
    }
}
