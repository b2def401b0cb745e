/*
 * Implements the view tree on top of Qt widgets: each View mirrors its frame, visibility, stacking
 * order and mask onto its one backing widget, and keeps the shared_ptr list of subviews that owns
 * them. Adding a subview detaches it from its old parent, reparents its widget and restacks
 * siblings to match the list order. A size change in setFrame runs the autoresizing pass over
 * subviews, refreshes the mask and calls layoutSubviews. Hidden and covered flags are combined in
 * applyVisibility, so a presentation can hide a view without changing what its owner set.
 */
#include "platform/ui/View.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewWidget.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <algorithm>

namespace {
// Process-wide switch read by areAnimationsEnabled; it starts on.
bool animationsEnabled = true;

// Rounds the two edges rather than the size, so frames that touch in points also touch in pixels:
// x 0.4 and width 1.2 give left 0 and right round(1.6) = 2, so width 2. A negative width becomes
// 0.
QRect pixelRect(const QRectF& frame) {
    const int left = qRound(frame.x());
    const int top = qRound(frame.y());
    return QRect(left, top, qMax(0, qRound(frame.x() + frame.width()) - left),
                 qMax(0, qRound(frame.y() + frame.height()) - top));
}

// Grows the flexible parts of one axis in proportion to their size, as the phone does.
void distribute(double delta, double& origin, double& length, double total, bool flexLead,
                bool flexLength, bool flexTrail) {
    // The trailing margin is measured against the old total; it is never written back, and
    // whatever delta is not given to the margin or the length lands there implicitly.
    const double lead = origin;
    const double trail = total - origin - length;
    // Example: total 100, origin 10, length 50 (trail 40), delta 20, with width and right margin
    // flexible: sum 90, so the length grows by 20 * 50 / 90 ≈ 11.1, the origin stays, and the
    // trail takes the other ≈ 8.9.
    double sum = (flexLead ? lead : 0) + (flexLength ? length : 0) + (flexTrail ? trail : 0);
    const int count = int(flexLead) + int(flexLength) + int(flexTrail);
    if (count == 0) {
        return;
    }
    auto share = [&](double part) {
        // When every flexible part is zero long, the delta is split evenly between them instead of
        // dividing by zero.
        return sum > 0 ? delta * part / sum : delta / count;
    };
    const double leadDelta = flexLead ? share(lead) : 0.0;
    const double lengthDelta = flexLength ? share(length) : 0.0;
    origin += leadDelta;
    // A shrink larger than the length is clamped to zero.
    length = qMax(0.0, length + lengthDelta);
}
} // namespace

View::View(const QRectF& frame) : View(frame, new ViewWidget<QWidget>(nullptr)) {
}

// A widget that is a ViewWidgetLink gets this view as owner, so its paint and input events reach
// the view. The widget starts hidden; applyVisibility shows it once it has a parent.
View::View(const QRectF& frame, QWidget* widget) : widget_(widget), frame_(frame) {
    if (auto* link = dynamic_cast<ViewWidgetLink*>(widget_)) {
        link->owner = this;
    }
    widget_->hide();
    widget_->setGeometry(pixelRect(frame_));
}

View::~View() {
    // Recognizers may outlive the view through other shared_ptrs, so their back-pointers are
    // cleared first.
    for (const auto& recognizer : gestureRecognizers_) {
        recognizer->setView(nullptr);
    }
    if (auto* link = dynamic_cast<ViewWidgetLink*>(widget_)) {
        link->owner = nullptr;
    }
    // A view released by an event that Qt destroys while it shuts down (a screen dismissed just
    // before quitting) must not post anything: Qt holds its event queue's lock then. The
    // process is ending, so the widgets are left to it.
    if (QCoreApplication::closingDown()) {
        for (const auto& subview : subviews_) {
            subview->superview_ = nullptr;
        }
        return;
    }
    // Subviews that live on elsewhere keep their widgets; the rest go with their views.
    for (const auto& subview : subviews_) {
        subview->superview_ = nullptr;
        subview->widget_->hide();
        subview->widget_->setParent(nullptr);
    }
    widget_->hide();
    widget_->setParent(nullptr);
    widget_->deleteLater();
}

void View::setFrame(const QRectF& frame) {
    const QSizeF oldSize = frame_.size();
    frame_ = frame;
    widget_->setGeometry(pixelRect(frame_));
    // Autoresizing, the mask and layout run only when the size changes; a pure move just places
    // the widget and repaints.
    if (oldSize != frame_.size()) {
        if (autoresizesSubviews_) {
            resizeSubviews(oldSize);
        }
        updateMask();
        layoutSubviews();
    }
    widget_->update();
}

void View::setCenter(const QPointF& center) {
    QRectF f = frame_;
    f.moveCenter(center);
    setFrame(f);
}

void View::resizeSubviews(const QSizeF& oldSize) {
    const double dw = frame_.width() - oldSize.width();
    const double dh = frame_.height() - oldSize.height();
    for (const auto& sub : subviews_) {
        const AutoresizingMask m = sub->autoresizingMask_;
        // A subview with no flags keeps its frame exactly. Each axis is distributed on its own,
        // and setFrame on the subview recurses into its own subviews.
        if (m == AutoresizingFlag::None) {
            continue;
        }
        double x = sub->frame_.x(), w = sub->frame_.width();
        double y = sub->frame_.y(), h = sub->frame_.height();
        distribute(dw, x, w, oldSize.width(), m.testFlag(AutoresizingFlag::FlexibleLeftMargin),
                   m.testFlag(AutoresizingFlag::FlexibleWidth),
                   m.testFlag(AutoresizingFlag::FlexibleRightMargin));
        distribute(dh, y, h, oldSize.height(), m.testFlag(AutoresizingFlag::FlexibleTopMargin),
                   m.testFlag(AutoresizingFlag::FlexibleHeight),
                   m.testFlag(AutoresizingFlag::FlexibleBottomMargin));
        sub->setFrame(QRectF(x, y, w, h));
    }
}

void View::setBackgroundColor(const Color& color) {
    backgroundColor_ = color;
    widget_->update();
}

void View::setCornerRadius(double radius) {
    cornerRadius_ = qMax(0.0, radius);
    updateMask();
    widget_->update();
}

void View::setClipsToBounds(bool clips) {
    clipsToBounds_ = clips;
    updateMask();
}

void View::updateMask() {
    // The view's own drawing is clipped as it paints; only subviews need the widget's mask.
    if (clipsToBounds_ && cornerRadius_ > 0 && !subviews_.empty()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), widget_->size()), cornerRadius_, cornerRadius_);
        widget_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        widget_->clearMask();
    }
}

void View::setHidden(bool hidden) {
    hidden_ = hidden;
    applyVisibility();
}

void View::applyVisibility() {
    // A widget without a parent would become a top-level window of its own when shown; only
    // the window itself may.
    if (widget_->parentWidget() == nullptr && !topLevel_) {
        widget_->hide();
        return;
    }
    // Shown only when neither the owner's hidden flag nor a presentation's cover applies.
    widget_->setVisible(!hidden_ && !covered_);
}

void View::setCovered(bool covered) {
    covered_ = covered;
    applyVisibility();
}

void View::setUserInteractionEnabled(bool enabled) {
    userInteractionEnabled_ = enabled;
    // Turning interaction off lets Qt pass clicks through to whatever lies beneath, instead of
    // just ignoring them.
    widget_->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

void View::detachFromSuperview() {
    View* parent = superview_;
    if (parent == nullptr) {
        return;
    }
    superview_ = nullptr;
    widget_->hide();
    widget_->setParent(nullptr);
    // A managed view was never listed in the parent's subviews, so there is nothing to erase and
    // willRemoveSubview is not called.
    if (managed_) {
        managed_ = false;
        return;
    }
    parent->willRemoveSubview(this);
    auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                           [this](const auto& v) { return v.get() == this; });
    if (it != parent->subviews_.end()) {
        // Keep ourselves alive until the caller is done; the superview may have been the owner.
        auto self = *it;
        parent->subviews_.erase(it);
    }
}

void View::addSubview(const std::shared_ptr<View>& view) {
    insertSubview(view, int(subviews_.size()));
}

void View::insertSubview(const std::shared_ptr<View>& view, int index) {
    if (!view || view.get() == this) {
        return;
    }
    // The argument may alias an entry of the old superview's list; the copy keeps the view alive
    // while detaching erases that entry.
    auto keep = view;
    view->detachFromSuperview();
    index = std::clamp(index, 0, int(subviews_.size()));
    subviews_.insert(subviews_.begin() + index, view);
    view->superview_ = this;
    view->widget_->setParent(widget_);
    view->widget_->setGeometry(pixelRect(view->frame_));
    // Stacking follows the order of subviews.
    for (std::size_t i = std::size_t(index) + 1; i < subviews_.size(); ++i) {
        subviews_[i]->widget_->raise();
    }
    if (std::size_t(index) + 1 == subviews_.size()) {
        view->widget_->raise();
    } else {
        view->widget_->stackUnder(subviews_[std::size_t(index) + 1]->widget_);
    }
    view->applyVisibility();
    view->didMoveToSuperview();
    // The first subview can make a rounded clip need a mask.
    updateMask();
    didAddSubview(view.get());
}

void View::setManagedSuperview(View* superview) {
    detachFromSuperview();
    if (superview == nullptr) {
        return;
    }
    superview_ = superview;
    managed_ = true;
}

void View::removeFromSuperview() {
    // Holds a reference while the superview drops its own; empty if the view is not owned by any
    // shared_ptr.
    auto keep = weak_from_this().lock();
    detachFromSuperview();
    didMoveToSuperview();
}

void View::bringSubviewToFront(View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [view](const auto& v) { return v.get() == view; });
    if (it == subviews_.end()) {
        return;
    }
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
    keep->widget_->raise();
    // The moved view is reported again through didAddSubview so subclasses can track the new
    // order.
    didAddSubview(keep.get());
}

View* View::viewWithTag(int tag) {
    // Every view starts with tag 0, so viewWithTag(0) returns the receiver.
    if (tag_ == tag) {
        return this;
    }
    for (const auto& sub : subviews_) {
        if (View* found = sub->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

Window* View::window() const {
    const View* v = this;
    while (v->superview_ != nullptr) {
        v = v->superview_;
    }
    // nullptr when the root of the tree is not a Window, such as a view not yet added.
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

bool View::isDescendantOfView(const View* view) const {
    for (const View* v = this; v != nullptr; v = v->superview_) {
        if (v == view) {
            return true;
        }
    }
    return false;
}

QSizeF View::sizeThatFits(const QSizeF&) const {
    return frame_.size();
}

void View::sizeToFit() {
    const QSizeF size = sizeThatFits(frame_.size());
    setFrame(QRectF(frame_.topLeft(), size));
}

void View::setNeedsLayout() {
    layoutSubviews();
}

void View::setNeedsDisplay() {
    widget_->update();
}

void View::setNeedsDisplayInRect(const QRectF& rect) {
    widget_->update(rect.toAlignedRect());
}

QPointF View::convertPoint(const QPointF& point, const View* toView) const {
    // Frames hold fractions that widget geometry rounds away, so walk the frames.
    QPointF inWindow = point;
    // The root's own frame is not added, since its coordinates are the window's. Example: point
    // (1, 1) in a view at (10, 20) inside a subview at (5, 5) of the window gives (16, 26).
    for (const View* v = this; v != nullptr && v->superview_ != nullptr; v = v->superview_) {
        inWindow += v->frame_.topLeft();
    }
    if (toView == nullptr) {
        return inWindow;
    }
    QPointF origin;
    for (const View* v = toView; v != nullptr && v->superview_ != nullptr; v = v->superview_) {
        origin += v->frame_.topLeft();
    }
    return inWindow - origin;
}

QRectF View::convertRect(const QRectF& rect, const View* toView) const {
    return QRectF(convertPoint(rect.topLeft(), toView), rect.size());
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) {
        return;
    }
    // A recognizer serves one view at a time; it is taken away from its previous view first.
    if (View* previous = recognizer->view(); previous != nullptr && previous != this) {
        previous->removeGestureRecognizer(recognizer.get());
    }
    recognizer->setView(this);
    gestureRecognizers_.push_back(recognizer);
}

void View::removeGestureRecognizer(GestureRecognizer* recognizer) {
    auto it = std::find_if(gestureRecognizers_.begin(), gestureRecognizers_.end(),
                           [recognizer](const auto& r) { return r.get() == recognizer; });
    if (it != gestureRecognizers_.end()) {
        (*it)->setView(nullptr);
        gestureRecognizers_.erase(it);
    }
}

QImage View::snapshot() const {
    // At the density the window is drawn with, as a screenshot of the desktop would be.
    const Window* shownIn = window();
    // A view that is not in a window falls back to its widget's own pixel ratio.
    const double ratio =
        shownIn != nullptr ? shownIn->pixelsPerPoint() : widget_->devicePixelRatioF();
    // Transparent fill leaves areas that nothing paints see-through in the image.
    QPixmap pixmap((QSizeF(widget_->size()) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    widget_->render(&pixmap, QPoint(), QRegion(),
                    QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return pixmap.toImage();
}

bool View::writeSnapshotToFile(const QString& pngPath) const {
    return snapshot().save(pngPath, "PNG");
}

void View::setAnimationsEnabled(bool enabled) {
    animationsEnabled = enabled;
}

bool View::areAnimationsEnabled() {
    return animationsEnabled;
}

bool View::isVisibleOnScreen() const {
    const Window* w = window();
    // Qt's isVisible on the widget already requires every parent widget to be shown; the window
    // check also rejects views outside any window.
    return w != nullptr && widget_->isVisible() && w->widget()->isVisible();
}

void View::paintBackground(QPainter& painter) {
    // A clear colour paints nothing at all, so whatever lies underneath shows through.
    if (backgroundColor_.isClear()) {
        return;
    }
    const QRectF r(QPointF(0, 0), widget_->size());
    if (cornerRadius_ > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(backgroundColor_.toQColor());
        painter.drawRoundedRect(r, cornerRadius_, cornerRadius_);
    } else {
        painter.fillRect(r, backgroundColor_.toQColor());
    }
}

void View::paint(QPainter&) {
}

bool View::touchBegan(const QPointF&) {
    return false;
}

void View::touchMoved(const QPointF&) {
}

void View::touchEnded(const QPointF&) {
}

bool View::keyPressed(int) {
    return false;
}

// Called when the widget's size changes, so that the rounded mask follows the new size.
void View::widgetResized() {
    updateMask();
}
