#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/UiTypes.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class GestureRecognizer;
class QPainter;
class QWidget;
class Window;

// A rectangle of the screen with a frame in points (x, y, width, height) in its superview's
// coordinates. Views are held through std::shared_ptr; a superview owns its subviews. Each view
// is backed by one Qt widget, whose logical pixel is one point (the window's scale comes from the
// Qt scale factor). Views, like every object of the kit, live on the interface thread only; a
// worker hands changes over with MainQueue.
class View : public std::enable_shared_from_this<View> {
public:
    explicit View(const QRectF& frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);
    QRectF bounds() const { return QRectF(QPointF(0, 0), frame_.size()); }
    QPointF center() const { return frame_.center(); }
    void setCenter(const QPointF& center);

    Color backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(const Color& color);
    // The layer's corner radius; with clipsToBounds the content is clipped to it too.
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    void setMasksToBounds(bool masks) { setClipsToBounds(masks); }

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    AutoresizingMask autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(AutoresizingMask mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool value) { autoresizesSubviews_ = value; }

    // A view added here leaves its previous superview first.
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, int index);
    void removeFromSuperview();
    void bringSubviewToFront(View* view);
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    View* superview() const { return superview_; }
    // This view or the first descendant (depth first) with the tag.
    View* viewWithTag(int tag);
    // The window the view is shown in, or nullptr.
    Window* window() const;
    bool isDescendantOfView(const View* view) const;

    virtual QSizeF sizeThatFits(const QSizeF& size) const;
    void sizeToFit();
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    void setNeedsDisplay();
    // Only part of the view changed: the rest is not drawn again.
    void setNeedsDisplayInRect(const QRectF& rect);

    // Converts between this view's coordinates and another view's (nullptr: the window).
    QPointF convertPoint(const QPointF& point, const View* toView) const;
    QRectF convertRect(const QRectF& rect, const View* toView) const;

    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return gestureRecognizers_;
    }

    // The view and its subviews as drawn now (one pixel per point times the window scale).
    QImage snapshot() const;
    bool writeSnapshotToFile(const QString& pngPath) const;

    // Animations of presentations, alerts and sheets; off makes every transition instant.
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

    // Hidden behind a full-screen presentation, without touching the view's own hidden flag.
    void setCovered(bool covered);

    // True while the view and all its superviews are shown inside a visible window.
    bool isVisibleOnScreen() const;

    QWidget* widget() const { return widget_; }

    // Called by the backing widget.
    virtual void paintBackground(QPainter& painter);
    virtual void paint(QPainter& painter);
    virtual bool touchBegan(const QPointF& point);
    virtual void touchMoved(const QPointF& point);
    virtual void touchEnded(const QPointF& point);
    // A key pressed while the view's widget has the keyboard focus; true when handled.
    virtual bool keyPressed(int key);
    void widgetResized();

protected:
    // For subclasses that bring their own widget (a ViewWidget<...>); the view takes ownership.
    View(const QRectF& frame, QWidget* widget);
    virtual void didAddSubview(View*) {}
    virtual void willRemoveSubview(View*) {}
    virtual void didMoveToSuperview() {}
    // Lets a container (a table) place a view it manages without listing it as a subview.
    void setManagedSuperview(View* superview);
    void applyVisibility();
    // Only a window's widget is shown without a parent widget.
    void setTopLevel(bool topLevel) { topLevel_ = topLevel; }

private:
    void resizeSubviews(const QSizeF& oldSize);
    void updateMask();
    void detachFromSuperview();

    QWidget* widget_ = nullptr;
    QRectF frame_;
    Color backgroundColor_;
    double cornerRadius_ = 0.0;
    bool clipsToBounds_ = false;
    bool hidden_ = false;
    bool userInteractionEnabled_ = true;
    bool opaque_ = true;
    bool autoresizesSubviews_ = true;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    int tag_ = 0;
    AutoresizingMask autoresizingMask_ = AutoresizingFlag::None;
    View* superview_ = nullptr;
    bool managed_ = false;
    bool topLevel_ = false;
    bool covered_ = false;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
};
