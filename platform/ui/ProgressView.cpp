#include "platform/ui/ProgressView.h"

#include <QPainter>
#include <algorithm>

ProgressView::ProgressView(ProgressViewStyle style, const QRectF& frame)
    : View(frame.isEmpty() ? QRectF(frame.topLeft(), QSizeF(150, 9)) : frame), style_(style) {
}

void ProgressView::setProgress(float progress, bool) {
    progress_ = std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

void ProgressView::paint(QPainter& painter) {
    const double h = std::min(9.0, bounds().height());
    const QRectF track(0.5, 0.5, bounds().width() - 1, h - 1);
    painter.setPen(QPen(QColor(120, 120, 120), 1));
    painter.setBrush(style_ == ProgressViewStyle::Bar ? QColor(200, 200, 200)
                                                      : QColor(245, 245, 245));
    painter.drawRoundedRect(track, h / 2, h / 2);
    if (progress_ > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0.15, 0.45, 0.9));
        painter.drawRoundedRect(
            QRectF(track.left(), track.top(), track.width() * progress_, track.height()), h / 2,
            h / 2);
    }
}
