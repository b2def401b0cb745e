/*
 * Turns a press, its moves and its release, all in window coordinates, into pan states: Possible
 * on the press, Began once the pointer is 10 points from where it went down, Changed on each later
 * move, then Ended, or Failed if it never began. The translation is the current point minus a
 * start point, which setTranslation can move.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include "platform/ui/View.h"

#include <QLineF>

namespace {
constexpr double kHysteresis = 10.0;
}

PanGestureRecognizer::PanGestureRecognizer(Action action) : GestureRecognizer(std::move(action)) {
}

bool PanGestureRecognizer::acceptsTouchCount(int touches) const {
    return touches >= minimumTouches_ && touches <= maximumTouches_;
}

QPointF PanGestureRecognizer::translationInView(const View*) const {
    // Views are never scaled or rotated against each other, so a translation is the same in
    // every view's coordinates.
    return currentWindowPoint_ - start_;
}

void PanGestureRecognizer::setTranslation(const QPointF& translation, const View*) {
    // Moves the start so that translationInView returns exactly the given value; passing zero
    // makes later translations count from the current point.
    start_ = currentWindowPoint_ - translation;
}

void PanGestureRecognizer::trackBegan(const QPointF& windowPoint) {
    start_ = windowPoint;
    currentWindowPoint_ = windowPoint;
    setState(GestureRecognizerState::Possible);
}

void PanGestureRecognizer::trackMoved(const QPointF& windowPoint) {
    currentWindowPoint_ = windowPoint;
    if (state() == GestureRecognizerState::Possible) {
        // The move that crosses the 10 points reports only Began, not Changed as well.
        if (QLineF(start_, windowPoint).length() >= kHysteresis) {
            setState(GestureRecognizerState::Began);
        }
        return;
    }
    if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Changed);
    }
}

void PanGestureRecognizer::trackEnded(const QPointF& windowPoint) {
    currentWindowPoint_ = windowPoint;
    if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Ended);
    } else {
        setState(GestureRecognizerState::Failed);
    }
    // Going straight back to Possible readies the recognizer for the next press.
    setState(GestureRecognizerState::Possible);
}
