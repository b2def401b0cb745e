/*
 * Routes desktop mouse drags to gesture recognisers. Each recogniser attached to a view sits in a
 * process-wide registry. An application-wide event filter, installed on the first attachment,
 * picks the deepest eligible recogniser under the pointer at each left press, then feeds it moves
 * and the release in window coordinates until the button goes up. Recognisers report progress
 * through setState, which calls the actions for every state except Possible and Failed.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

namespace {
std::vector<GestureRecognizer*>& registry() {
    // A function-local static, so the list exists before any recogniser registers. It holds raw
    // pointers, and each destructor removes its entry through setView(nullptr).
    static std::vector<GestureRecognizer*> recognizers;
    return recognizers;
}

int depth(const View* view) {
    // Counts the view and its superviews: a view with no superview has depth 1 and its subview 2.
    int d = 0;
    for (; view != nullptr; view = view->superview()) {
        ++d;
    }
    return d;
}

// Watches the mouse for the whole application and turns modified drags into multi-finger pans.
class GestureTracker : public QObject {
public:
    static void ensureInstalled() {
        // Created once and parented to the application; if no application exists yet, a later
        // attachment tries again.
        static GestureTracker* tracker = nullptr;
        if (tracker == nullptr && qApp != nullptr) {
            tracker = new GestureTracker(qApp);
            qApp->installEventFilter(tracker);
        }
    }

protected:
    explicit GestureTracker(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            break;
        default:
            return false;
        }
        // Application filters also see events for non-widget objects, which are passed over.
        if (!watched->isWidgetType()) {
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            // Only the left button starts a gesture; other presses go on untouched.
            if (mouse->button() != Qt::LeftButton) {
                return false;
            }
            return begin(mouse);
        }
        GestureRecognizer* active = active_.get() == nullptr ? nullptr : active_.get();
        // Moves and releases are taken only while a gesture is being tracked.
        if (active == nullptr) {
            return false;
        }
        const QPointF point = windowPoint(mouse->globalPosition());
        if (event->type() == QEvent::MouseMove) {
            active->trackMoved(point);
        } else if (mouse->button() == Qt::LeftButton) {
            // The tracker lets go of the recogniser before trackEnded, so nothing stays active
            // after the release; keep holds the recogniser alive through that call.
            auto keep = active_;
            active_.reset();
            keep->trackEnded(point);
        }
        // Every move and release during a gesture is swallowed, so the widgets below never see the
        // drag.
        return true;
    }

private:
    static int touchesFor(Qt::KeyboardModifiers modifiers) {
        // Shift stands for three fingers and Control for two; with both held, Shift wins.
        if (modifiers.testFlag(Qt::ShiftModifier)) {
            return 3;
        }
        if (modifiers.testFlag(Qt::ControlModifier)) {
            return 2;
        }
        return 1;
    }

    QPointF windowPoint(const QPointF& global) const {
        // Without a window the global point is passed on unchanged.
        return window_ != nullptr ? QPointF(window_->widget()->mapFromGlobal(global)) : global;
    }

    bool begin(QMouseEvent* mouse) {
        const int touches = touchesFor(mouse->modifiers());
        GestureRecognizer* best = nullptr;
        int bestDepth = -1;
        for (GestureRecognizer* r : registry()) {
            View* view = r->view();
            // Skips recognisers that are detached, disabled or want another finger count, and
            // those whose view is hidden or does not take input.
            if (view == nullptr || !r->isEnabled() || !r->acceptsTouchCount(touches) ||
                !view->isVisibleOnScreen() || !view->isUserInteractionEnabled()) {
                continue;
            }
            const QPoint local = view->widget()->mapFromGlobal(mouse->globalPosition().toPoint());
            // The press must fall inside the view's widget rectangle.
            if (!view->widget()->rect().contains(local)) {
                continue;
            }
            // A view covered by something drawn above it (an alert, a sheet) does not get it.
            QWidget* top = view->widget()->window();
            QWidget* hit = top->childAt(top->mapFromGlobal(mouse->globalPosition().toPoint()));
            if (hit != nullptr && hit != view->widget() && !view->widget()->isAncestorOf(hit)) {
                continue;
            }
            // The deepest view wins, so a recogniser on a subview goes before one on its
            // container; at equal depth the first registered stays.
            if (depth(view) > bestDepth) {
                best = r;
                bestDepth = depth(view);
            }
        }
        if (best == nullptr) {
            return false;
        }
        // When the delegate declines, false leaves the press to the widgets.
        if (best->delegate() != nullptr && !best->delegate()->gestureRecognizerShouldBegin(best)) {
            return false;
        }
        window_ = best->view()->window();
        // Needs the recogniser to be owned by a shared_ptr; the tracker holds it until the
        // release.
        active_ = best->shared_from_this();
        best->trackBegan(windowPoint(mouse->globalPosition()));
        return true;
    }

    std::shared_ptr<GestureRecognizer> active_;
    Window* window_ = nullptr;
};
} // namespace

GestureRecognizer::GestureRecognizer(Action action) {
    // Empty actions are not stored.
    if (action) {
        actions_.push_back(std::move(action));
    }
}

GestureRecognizer::~GestureRecognizer() {
    setView(nullptr);
}

void GestureRecognizer::addTarget(Action action) {
    if (action) {
        actions_.push_back(std::move(action));
    }
}

void GestureRecognizer::setView(View* view) {
    auto& all = registry();
    // Any earlier entry is removed first, so a recogniser is listed at most once; attaching to
    // nullptr only unregisters it.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    view_ = view;
    if (view_ != nullptr) {
        all.push_back(this);
        GestureTracker::ensureInstalled();
    }
}

QPointF GestureRecognizer::locationInView(const View* view) const {
    if (view == nullptr) {
        return currentWindowPoint_;
    }
    // Subtracts the view's origin in window coordinates: a window point of (100, 80) in a view
    // whose origin is at (20, 30) gives (80, 50).
    return currentWindowPoint_ - view->convertPoint(QPointF(0, 0), nullptr);
}

void GestureRecognizer::setState(GestureRecognizerState state) {
    state_ = state;
    // Possible and Failed are stored without calling anything; every other state calls all the
    // actions.
    if (state == GestureRecognizerState::Failed || state == GestureRecognizerState::Possible) {
        return;
    }
    auto keep = weak_from_this().lock();
    // The actions are copied and the recogniser kept alive, so an action may add targets or drop
    // the last owner while the loop runs.
    const auto actions = actions_;
    for (const auto& action : actions) {
        action(this);
    }
}
