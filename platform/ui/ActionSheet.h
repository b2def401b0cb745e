#pragma once

#include "platform/ui/DelegateGuard.h"
#include "platform/ui/View.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class ActionSheetDelegate;
class Button;
class Label;

// A choice of actions drawn inside the key window. Button indices: the destructive button
// first (when given), then the other buttons, then the cancel button. On the phone screen the
// sheet rises from the bottom edge; on the tablet screen showFromRect draws a popover pointing
// at the rectangle (a zero rectangle: the view's origin), without the cancel button, and a tap
// outside it reports the cancel index. Delegate calls as for AlertView.
class ActionSheet : public View {
public:
    ActionSheet(const QString& title, ActionSheetDelegate* delegate,
                const QString& cancelButtonTitle, const QString& destructiveButtonTitle,
                const QStringList& otherButtonTitles = {});
    ~ActionSheet() override;

    QString title() const { return title_; }
    ActionSheetDelegate* delegate() const { return delegate_.raw(); }
    void setDelegate(ActionSheetDelegate* delegate);
    int addButtonWithTitle(const QString& title);
    int numberOfButtons() const { return int(titles_.size()); }
    QString buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index) { cancelIndex_ = index; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int index) { destructiveIndex_ = index; }
    // The button drawn for an index while the sheet shows (nullptr for a hidden cancel button).
    Button* buttonAtIndex(int index) const;

    void showInView(View* view);
    void showFromRect(const QRectF& rect, View* view, bool animated);
    bool isVisible() const { return visible_; }
    bool isPopover() const { return popover_; }
    // Where a popover points, in window coordinates.
    QRectF anchorRect() const { return anchor_; }
    // The panel holding the buttons, in window coordinates.
    QRectF panelFrame() const;
    void dismissWithClickedButtonIndex(int index, bool animated);

    // Every sheet on screen, oldest first.
    static std::vector<ActionSheet*> sheets();

    void layoutSubviews() override;
    bool touchBegan(const QPointF& point) override;
    // The button Return presses: the only button besides the cancel button, or the cancel
    // button when it is the only one; -1 when the sheet offers a real choice.
    int defaultButtonIndex() const;
    // Return presses the default button and Escape the cancel button, as on any desktop dialog.
    bool keyPressed(int key) override;
    void touchEnded(const QPointF& point) override;
    void paint(QPainter& painter) override;

private:
    void present(View* view, const std::optional<QRectF>& rect);
    void build();
    void pressed(int index);

    QString title_;
    DelegateGuard<ActionSheetDelegate> delegate_;
    QStringList titles_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    bool visible_ = false;
    bool popover_ = false;
    bool hasArrow_ = false;
    QRectF anchor_;
    std::shared_ptr<View> panel_;
    std::shared_ptr<Label> titleLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
};
