/*
 * Draws a twelve-tick spinner whose brightest tick moves forward on each 80 ms timer tick; when
 * stopped, every tick shows at half opacity. paint either copies a cached image from frameAt, when
 * the device transform maps the view onto whole pixels with equal x and y scale, or strokes the
 * ticks directly with drawTicks. The cache holds one image per phase plus a still frame, and it is
 * emptied whenever the scale or the size changes.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace {
QSizeF naturalSize(ActivityIndicatorViewStyle style) {
    // WhiteLarge is 37 points across; every other style is 20.
    return style == ActivityIndicatorViewStyle::WhiteLarge ? QSizeF(37, 37) : QSizeF(20, 20);
}
} // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style, const QRectF& frame)
    : View(frame.isEmpty() ? QRectF(frame.topLeft(), naturalSize(style)) : frame), style_(style) {
    timer_ = new QTimer(widget());
    timer_->setInterval(80);
    QObject::connect(timer_, &QTimer::timeout, widget(), [this] {
        // The phase cycles through 0 to 11.
        phase_ = (phase_ + 1) % 12;
        setNeedsDisplay();
    });
    // Starts hidden, which matches the default hidesWhenStopped of true.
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
    // While the spinner is animating its visibility stays as it is; the new setting takes effect
    // at the next stopAnimating.
    if (!animating_) {
        setHidden(hides);
    }
}

void ActivityIndicatorView::paint(QPainter& painter) {
    // A tick every 80 ms for as long as a run lasts: the frame is stroked once per scale and then
    // copied, wherever the spinner's pixels fall exactly on the device's.
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    const QPointF origin = device.map(QPointF(0, 0));
    const QSizeF pixels = bounds().size() * scale;
    const auto whole = [](double v) {
        return std::abs(v - std::round(v)) < 1e-6;
    };
    // The cache is used only for a pure scale with equal axes and whole-pixel origin and size. For
    // example, scale 2 on 20 points gives 40 pixels and uses the cache, while scale 1.5 on 37
    // points gives 55.5 and strokes directly.
    if (device.type() <= QTransform::TxScale && scale > 0 && device.m22() == scale &&
        whole(origin.x()) && whole(origin.y()) && whole(pixels.width()) && whole(pixels.height())) {
        painter.drawImage(bounds(), frameAt(scale));
        return;
    }
    drawTicks(painter);
}

const QImage& ActivityIndicatorView::frameAt(double scale) {
    // The cache is keyed on both scale and size; a change in either empties every frame.
    if (scale != framesScale_ || bounds().size() != framesSize_) {
        framesScale_ = scale;
        framesSize_ = bounds().size();
        frames_.fill(QImage());
    }
    // Slot 12 holds the still frame that is shown while stopped.
    QImage& frame = frames_[animating_ ? phase_ : 12];
    if (frame.isNull()) {
        // toSize rounds the pixel size, but paint only gets here when that size is already whole.
        frame = QImage((bounds().size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        QPainter onFrame(&frame);
        onFrame.setRenderHints(QPainter::Antialiasing);
        onFrame.scale(scale, scale);
        drawTicks(onFrame);
    }
    return frame;
}

void ActivityIndicatorView::drawTicks(QPainter& painter) const {
    const QSizeF natural = naturalSize(style_);
    const QPointF c = bounds().center();
    // The tick radius comes from the natural size rather than the bounds, so a larger frame keeps
    // the spinner the same size and centred.
    const double outer = natural.width() / 2;
    const double inner = outer * 0.45;
    const QColor base =
        style_ == ActivityIndicatorViewStyle::Gray ? QColor(100, 100, 100) : QColor(Qt::white);
    for (int i = 0; i < 12; ++i) {
        // Tick 0 points straight up, and the ticks step clockwise by 30°.
        const double angle = (i * 30.0 - 90.0) * M_PI / 180.0;
        QColor tick = base;
        // Tick phase−1 gets alpha 12/12 and tick phase gets 1/12. For example, at phase 3 tick 2
        // is fully opaque and tick 3 is the faintest.
        tick.setAlphaF(animating_ ? ((i + 12 - phase_) % 12 + 1) / 12.0 : 0.5);
        painter.setPen(QPen(tick, outer / 5.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(c + QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                         c + QPointF(std::cos(angle) * outer * 0.9, std::sin(angle) * outer * 0.9));
    }
}
