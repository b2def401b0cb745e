#pragma once

#include "platform/ui/ChoiceOverlay.h"
#include "platform/ui/DelegateGuard.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class ActionSheetDelegate;
class Label;

// A choice of actions drawn inside the key window. Button indices: the destructive button
// first (when given), then the other buttons, then the cancel button. On the phone screen the
// sheet rises from the bottom edge; on the tablet screen showFromRect draws a popover pointing
// at the rectangle (a zero rectangle: the view's origin), without the cancel button, and a tap
// outside it reports the cancel index. Delegate calls as for AlertView (see ChoiceOverlay).
class ActionSheet : public ChoiceOverlay {
public:
    ActionSheet(const QString& title, ActionSheetDelegate* delegate,
                const QString& cancelButtonTitle, const QString& destructiveButtonTitle,
                const QStringList& otherButtonTitles = {});
    ~ActionSheet() override;

    ActionSheetDelegate* delegate() const { return delegate_.raw(); }
    void setDelegate(ActionSheetDelegate* delegate);
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int index) { destructiveIndex_ = index; }

    void showInView(View* view);
    void showFromRect(const QRectF& rect, View* view, bool animated);
    bool isPopover() const { return popover_; }
    // Where a popover points, in window coordinates.
    QRectF anchorRect() const { return anchor_; }
    // The panel holding the buttons, in window coordinates.
    QRectF panelFrame() const;

    // Every sheet on screen, oldest first.
    static std::vector<ActionSheet*> sheets();

    void layoutSubviews() override;
    // The button Return presses: the only button besides the cancel button, or the cancel
    // button when it is the only one; -1 when the sheet offers a real choice.
    int defaultButtonIndex() const override;
    void touchEnded(const QPointF& point) override;
    void paint(QPainter& painter) override;

protected:
    void reportClicked(int index) override;
    void reportWillDismiss(int index) override;
    void reportDidDismiss(int index) override;
    void forget() override;

private:
    void present(View* view, const std::optional<QRectF>& rect);
    void build();

    DelegateGuard<ActionSheetDelegate> delegate_;
    int destructiveIndex_ = -1;
    bool popover_ = false;
    bool hasArrow_ = false;
    QRectF anchor_;
    std::shared_ptr<View> panel_;
    std::shared_ptr<Label> titleLabel_;
};
