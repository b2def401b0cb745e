#pragma once

#include <QImage>
#include <functional>

class QWidget;

// The animations of presentations and navigation: a slide of a widget or a horizontal flip drawn
// from two snapshots. One transition runs at a time; starting another completes the running one.
class Transition {
public:
    static constexpr int kDurationMs = 300;
    // Moves widget from its current position to (x, y) in its parent, then calls done.
    static void slide(QWidget* widget, QPoint from, QPoint to, std::function<void()> done);
    // Shows before turning into after over the area of host (a window widget), then calls done.
    static void flip(QWidget* host, const QImage& before, const QImage& after,
                     std::function<void()> done);
    // Runs done at once when animations are off.
    static bool animate(bool animated);
    static void completeRunning();
};
