#pragma once

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

class View;

// The link from a Qt widget back to the view that owns it; cleared when the view goes, so an
// event handler still running on a widget never touches a destroyed view.
class ViewWidgetLink {
public:
    virtual ~ViewWidgetLink() = default;
    View* owner = nullptr;
};

// The Qt widget behind a View: paints the view's background and content and hands touches
// (mouse presses) to it. A touch the view does not take goes on to the widget beneath, as on the
// phone.
template <class Base> class ViewWidget : public Base, public ViewWidgetLink {
public:
    explicit ViewWidget(View* view) {
        owner = view;
        this->setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool tracking_ = false;
};

#include "platform/ui/View.h"

template <class Base> void ViewWidget<Base>::paintEvent(QPaintEvent* event) {
    if (owner != nullptr) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (owner->clipsToBounds() && owner->cornerRadius() > 0) {
            // Clipped while drawing, at the density in use; a widget mask would cut the corners
            // in whole points, which shows as steps in a scaled window.
            QPainterPath corners;
            corners.addRoundedRect(QRectF(this->rect()), owner->cornerRadius(),
                                   owner->cornerRadius());
            painter.setClipPath(corners);
        }
        owner->paintBackground(painter);
        owner->paint(painter);
    }
    Base::paintEvent(event);
}

template <class Base> void ViewWidget<Base>::mousePressEvent(QMouseEvent* event) {
    if (owner != nullptr && event->button() == Qt::LeftButton &&
        owner->touchBegan(event->position())) {
        tracking_ = true;
        event->accept();
        return;
    }
    Base::mousePressEvent(event);
}

template <class Base> void ViewWidget<Base>::mouseMoveEvent(QMouseEvent* event) {
    if (tracking_) {
        if (owner != nullptr) {
            owner->touchMoved(event->position());
        }
        event->accept();
        return;
    }
    Base::mouseMoveEvent(event);
}

template <class Base> void ViewWidget<Base>::mouseReleaseEvent(QMouseEvent* event) {
    if (tracking_ && event->button() == Qt::LeftButton) {
        tracking_ = false;
        if (owner != nullptr) {
            owner->touchEnded(event->position());
        }
        event->accept();
        return;
    }
    Base::mouseReleaseEvent(event);
}

template <class Base> void ViewWidget<Base>::keyPressEvent(QKeyEvent* event) {
    if (owner != nullptr && owner->keyPressed(event->key())) {
        event->accept();
        return;
    }
    Base::keyPressEvent(event);
}

template <class Base> void ViewWidget<Base>::resizeEvent(QResizeEvent* event) {
    Base::resizeEvent(event);
    if (owner != nullptr) {
        owner->widgetResized();
    }
}
