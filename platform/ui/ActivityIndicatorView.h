#pragma once

#include "platform/ui/View.h"

#include <QImage>
#include <array>

class QTimer;

// A spinner. Hidden while stopped unless hidesWhenStopped is turned off.
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(
        ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White,
        const QRectF& frame = {});
    ~ActivityIndicatorView() override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }

    void paint(QPainter& painter) override;

private:
    void drawTicks(QPainter& painter) const;
    // The frame of the current phase drawn at `scale` device pixels per point.
    const QImage& frameAt(double scale);

    ActivityIndicatorViewStyle style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    int phase_ = 0;
    QTimer* timer_ = nullptr;
    // The twelve frames of the animation (and the still one) at the scale last drawn.
    double framesScale_ = 0;
    QSizeF framesSize_;
    std::array<QImage, 13> frames_;
};
