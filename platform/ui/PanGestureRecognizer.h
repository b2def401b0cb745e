#pragma once

#include "platform/ui/GestureRecognizer.h"

// A pan (drag) with a number of fingers between the minimum and the maximum.
//
// Desktop gesture: a drag with the left mouse button is a one-finger pan; holding Ctrl makes it
// a two-finger pan and holding Shift a three-finger pan (so the lists' three-finger pan is
// Shift + drag). The gesture begins after 10 points of movement and reports its translation from
// where the button went down.
class PanGestureRecognizer : public GestureRecognizer {
public:
    explicit PanGestureRecognizer(Action action = {});
    template <class T, class R> PanGestureRecognizer(T* target, void (T::*action)(R*)) {
        addTarget(target, action);
    }

    int minimumNumberOfTouches() const { return minimumTouches_; }
    void setMinimumNumberOfTouches(int touches) { minimumTouches_ = touches; }
    int maximumNumberOfTouches() const { return maximumTouches_; }
    void setMaximumNumberOfTouches(int touches) { maximumTouches_ = touches; }

    // Movement since the gesture began, in the given view's coordinates.
    QPointF translationInView(const View* view) const;
    void setTranslation(const QPointF& translation, const View* view);

    bool acceptsTouchCount(int touches) const override;
    void trackBegan(const QPointF& windowPoint) override;
    void trackMoved(const QPointF& windowPoint) override;
    void trackEnded(const QPointF& windowPoint) override;

private:
    int minimumTouches_ = 1;
    int maximumTouches_ = 100;
    QPointF start_;
};
