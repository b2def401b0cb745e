#pragma once

#include "platform/ui/ChoiceOverlay.h"
#include "platform/ui/DelegateGuard.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class AlertViewDelegate;
class Label;

// A modal alert drawn inside the key window: title, message and buttons (the cancel button has
// index 0 when there is one, the other buttons follow in order). show() returns at once; the
// window keeps the alert until a button closes it, then the delegate hears
// clickedButtonAtIndex and willDismissWithButtonIndex at once and didDismissWithButtonIndex on
// the next turn of the event loop (see ChoiceOverlay). Alerts shown together queue up.
class AlertView : public ChoiceOverlay {
public:
    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
              const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});
    ~AlertView() override;

    void setTitle(const QString& title);
    QString message() const { return message_; }
    void setMessage(const QString& message);
    AlertViewDelegate* delegate() const { return delegate_.raw(); }
    void setDelegate(AlertViewDelegate* delegate);

    // Escape closes the alert as a press of this index would; -1 closes it as no button (the
    // delegate hears -1). By default Escape presses the cancel button, and does nothing without
    // one.
    void setEscapeButtonIndex(int index) { escapeIndex_ = index; }
    int firstOtherButtonIndex() const {
        return cancelIndex_ == 0 ? (numberOfButtons() > 1 ? 1 : -1) : 0;
    }
    // The button Return presses: the first button that is not the cancel button (the one drawn
    // bold), else the only button; -1 without buttons.
    int defaultButtonIndex() const override;

    void show();

    // Every alert on screen or waiting, oldest first.
    static std::vector<AlertView*> alerts();

    void layoutSubviews() override;

protected:
    std::optional<int> escapeButtonIndex() const override;
    void reportClicked(int index) override;
    void reportWillDismiss(int index) override;
    void reportDidDismiss(int index) override;
    void forget() override;

private:
    void build();

    QString message_;
    DelegateGuard<AlertViewDelegate> delegate_;
    std::optional<int> escapeIndex_;
    std::shared_ptr<View> box_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> messageLabel_;
};
