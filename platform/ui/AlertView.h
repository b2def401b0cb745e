#pragma once

#include "platform/ui/DelegateGuard.h"
#include "platform/ui/View.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class AlertViewDelegate;
class Button;
class Label;

// A modal alert drawn inside the key window: title, message and buttons (the cancel button has
// index 0 when there is one, the other buttons follow in order). show() returns at once; the
// window keeps the alert until a button closes it, then the delegate hears
// clickedButtonAtIndex and willDismissWithButtonIndex at once and didDismissWithButtonIndex on
// the next turn of the event loop. Alerts shown together queue up.
class AlertView : public View {
public:
    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
              const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});
    ~AlertView() override;

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QString message() const { return message_; }
    void setMessage(const QString& message);
    AlertViewDelegate* delegate() const { return delegate_.raw(); }
    void setDelegate(AlertViewDelegate* delegate);

    int addButtonWithTitle(const QString& title);
    int numberOfButtons() const { return int(titles_.size()); }
    QString buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index) { cancelIndex_ = index; }
    // Escape closes the alert as a press of this index would; -1 closes it as no button (the
    // delegate hears -1). By default Escape presses the cancel button, and does nothing without
    // one.
    void setEscapeButtonIndex(int index) { escapeIndex_ = index; }
    int firstOtherButtonIndex() const {
        return cancelIndex_ == 0 ? (numberOfButtons() > 1 ? 1 : -1) : 0;
    }
    // The button Return presses: the first button that is not the cancel button (the one drawn
    // bold), else the only button; -1 without buttons.
    int defaultButtonIndex() const;
    // The button drawn for an index while the alert shows.
    Button* buttonAtIndex(int index) const;

    void show();
    bool isVisible() const { return visible_; }
    void dismissWithClickedButtonIndex(int index, bool animated);

    // Every alert on screen or waiting, oldest first.
    static std::vector<AlertView*> alerts();

    void layoutSubviews() override;
    bool touchBegan(const QPointF& point) override;
    // Return and Enter press the default button and Escape the cancel button, as on any desktop
    // dialog (see setEscapeButtonIndex).
    bool keyPressed(int key) override;

private:
    void build();
    void pressed(int index);

    QString title_;
    QString message_;
    DelegateGuard<AlertViewDelegate> delegate_;
    QStringList titles_;
    int cancelIndex_ = -1;
    std::optional<int> escapeIndex_;
    bool visible_ = false;
    bool queued_ = false;
    std::shared_ptr<View> box_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> messageLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
};
