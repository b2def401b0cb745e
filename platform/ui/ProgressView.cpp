#include "platform/ui/ProgressView.h"

#include "platform/ui/Window.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

ProgressView::ProgressView(ProgressViewStyle style, const QRectF& frame)
    : View(frame.isEmpty() ? QRectF(frame.topLeft(), QSizeF(150, 9)) : frame), style_(style) {
}

QRectF ProgressView::track() const {
    const double h = std::min(9.0, bounds().height());
    return QRectF(0.5, 0.5, bounds().width() - 1, h - 1);
}

void ProgressView::setProgress(float progress, bool) {
    const float clamped = std::clamp(progress, 0.0f, 1.0f);
    if (clamped == progress_) {
        return;
    }
    const QRectF bar = track();
    const double before = bar.width() * double(progress_);
    const double after = bar.width() * double(clamped);
    progress_ = clamped;
    // A long run moves the bar by less than a pixel at most updates: nothing on screen changes
    // then, so nothing is drawn until the fill's end reaches the next pixel.
    const Window* shownIn = window();
    const double pixels =
        shownIn != nullptr ? shownIn->pixelsPerPoint() : widget()->devicePixelRatioF();
    if (std::lround(before * pixels) == std::lround(after * pixels) &&
        (before > 0) == (after > 0)) {
        return;
    }
    // Only the stretch between the old and the new end changes, with the fill's rounded end.
    const double cap = bar.height();
    const double from = std::max(0.0, bar.left() + std::min(before, after) - cap - 1);
    const double to = bar.left() + std::max(before, after) + cap + 1;
    setNeedsDisplayInRect(QRectF(from, 0, to - from, bar.bottom() + 1));
}

void ProgressView::paint(QPainter& painter) {
    const QRectF bar = track();
    const double radius = (bar.height() + 1) / 2;
    painter.setPen(QPen(QColor(120, 120, 120), 1));
    painter.setBrush(style_ == ProgressViewStyle::Bar ? QColor(200, 200, 200)
                                                      : QColor(245, 245, 245));
    painter.drawRoundedRect(bar, radius, radius);
    if (progress_ > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0.15, 0.45, 0.9));
        painter.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * progress_, bar.height()),
                                radius, radius);
    }
}
