#pragma once

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QSizeF>

class QGraphicsProxyWidget;
class QTimer;

// The desktop window around the phone screen. The screen's widget (one logical pixel per point)
// sits in a graphics scene and is drawn scaled to the largest size that fits the desktop window
// with its proportions kept; bars of the window's black fill the rest. Clicks and keys reach the
// screen's widgets through the scene, and drawing happens at the scaled density, so text and
// images stay sharp at any size. Only what changed is drawn again, at most once per frame of the
// display: a progress bar moving every few milliseconds costs one small redraw a frame.
class WindowHost : public QGraphicsView {
public:
    // Takes `screen` (a widget without parent) into the scene; release() hands it back.
    WindowHost(QWidget* screen, const QSizeF& points);
    ~WindowHost() override;

    // Hands the screen's widget back to its owner (before either is destroyed).
    void release();

    // Desktop pixels per point now.
    double scale() const { return scale_; }
    // A point of the screen's widget in this window's coordinates.
    QPointF mapFromScreen(const QPointF& point) const;

    // The first size: the scale set by the user; else the size the user last chose, when it
    // still fits the screen; else the main screen's fitting scale.
    QSize initialSize() const;
    // The size of the window at `scale` points to pixels.
    QSize sizeForScale(double scale) const;
    // Keeps the current size for the next start when the user changed it.
    void rememberChosenSize();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fit();
    void shrinkToAvailableArea();
    // Milliseconds between two frames of the display the window is on.
    int frameInterval() const;

    QGraphicsProxyWidget* proxy_ = nullptr;
    QSizeF points_;
    double scale_ = 1.0;
    QSize givenSize_;
    bool checkedFrame_ = false;
    QElapsedTimer lastFrame_;
    QTimer* nextFrame_ = nullptr;
};
