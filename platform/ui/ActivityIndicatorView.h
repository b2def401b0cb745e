#pragma once

#include "platform/ui/View.h"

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
    ActivityIndicatorViewStyle style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    int phase_ = 0;
    QTimer* timer_ = nullptr;
};
