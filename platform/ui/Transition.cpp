/*
 * Runs slide and flip animations through a single shared slot. start first completes any running
 * animation, then drives a value from 0 to 1 over kDurationMs with ease in-out. When the animation
 * finishes it clears the slot and then calls done. slide moves a widget linearly between two
 * points. flip covers the host with an overlay that narrows the before snapshot to nothing and
 * widens the after snapshot back. Widgets are held through QPointer, so a step arriving after its
 * widget is destroyed leaves that widget alone.
 */
#include "platform/ui/Transition.h"

#include "platform/ui/View.h"

#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>

namespace {
// A QPointer, so the slot reads null once the animation deletes itself after stopping.
QPointer<QVariantAnimation>& running() {
    static QPointer<QVariantAnimation> animation;
    return animation;
}

class FlipOverlay : public QWidget {
public:
    FlipOverlay(QWidget* parent, QImage before, QImage after)
        : QWidget(parent), before_(std::move(before)), after_(std::move(after)) {
        // Mouse events go to the widgets beneath, and the overlay only draws. Its geometry is
        // taken from the parent once, here.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (parent != nullptr) {
            setGeometry(parent->rect());
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The progress property is set by flip's step function before each update.
        t_ = property("progress").toDouble();
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        const QImage& image = t_ < 0.5 ? before_ : after_;
        // Example: t 0 gives full width, t 0.25 about 0.71 of it, and t 0.5 zero width; the image
        // switches to after there, and it is full width again at t 1.
        const double squeeze = std::abs(std::cos(t_ * M_PI));
        const double w = width() * squeeze;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF((width() - w) / 2.0, 0, w, height()), image);
    }

private:
    QImage before_;
    QImage after_;
    double t_ = 0.0;
};

void start(QVariantAnimation* animation, std::function<void(double)> step,
           std::function<void()> done) {
    // The previous animation is completed first, so its done runs before this one takes the slot.
    Transition::completeRunning();
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(Transition::kDurationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                     [step](const QVariant& v) { step(v.toDouble()); });
    // The slot is cleared only if it still holds this animation, so a newer animation keeps its
    // place.
    QObject::connect(animation, &QVariantAnimation::finished, animation, [animation, done] {
        if (running() == animation) {
            running() = nullptr;
        }
        done();
    });
    running() = animation;
    // DeleteWhenStopped deletes the animation once it stops. Its widget parent also takes it along
    // if the widget goes first.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
} // namespace

bool Transition::animate(bool animated) {
    return animated && View::areAnimationsEnabled();
}

void Transition::completeRunning() {
    // Moving to the end runs the last step and the finished handler. The pointer is checked again
    // before stop because the animation may be gone by then.
    QPointer<QVariantAnimation> animation = running();
    if (animation) {
        animation->setCurrentTime(animation->duration());
        if (animation) {
            animation->stop();
        }
    }
    running() = nullptr;
}

void Transition::slide(QWidget* widget, QPoint from, QPoint to, std::function<void()> done) {
    QPointer<QWidget> guard(widget);
    // The widget is placed at from first, so the move starts there and not wherever it was.
    widget->move(from);
    auto* animation = new QVariantAnimation(widget);
    start(
        animation,
        [guard, from, to](double t) {
            if (guard) {
                guard->move(QPoint(qRound(from.x() + (to.x() - from.x()) * t),
                                   qRound(from.y() + (to.y() - from.y()) * t)));
            }
        },
        [guard, to, done] {
            if (guard) {
                // The end of the move sets to exactly, independent of the last rounded step.
                guard->move(to);
            }
            done();
        });
}

void Transition::flip(QWidget* host, const QImage& before, const QImage& after,
                      std::function<void()> done) {
    auto* overlay = new FlipOverlay(host, before, after);
    overlay->show();
    overlay->raise();
    QPointer<FlipOverlay> guard(overlay);
    // The animation is parented to the overlay, so deleting the overlay in done also removes the
    // animation.
    auto* animation = new QVariantAnimation(overlay);
    start(
        animation,
        [guard](double t) {
            if (QWidget* widget = guard.data()) {
                widget->setProperty("progress", t);
                widget->update();
            }
        },
        [guard, done] {
            if (guard) {
                guard->hide();
                // deleteLater because this runs inside a signal of the animation that the overlay
                // owns.
                guard->deleteLater();
            }
            done();
        });
}
