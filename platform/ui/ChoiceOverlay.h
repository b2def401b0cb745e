#pragma once

#include "platform/ui/View.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class Button;

// What alerts and action sheets share: a title, buttons by index (one may be the cancel button)
// and the one way they close. A press reports clickedButtonAtIndex and then closes the overlay
// as dismissWithClickedButtonIndex does: willDismissWithButtonIndex at once, the overlay off its
// window (an alert waiting in the queue comes up, the keys go back to the overlay below or the
// field being edited) and didDismissWithButtonIndex on the next turn of the event loop, so a
// delegate may drop the overlay from that call.
class ChoiceOverlay : public View {
public:
    ~ChoiceOverlay() override;

    QString title() const { return title_; }
    int addButtonWithTitle(const QString& title);
    int numberOfButtons() const { return int(titles_.size()); }
    QString buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index) { cancelIndex_ = index; }
    // The button drawn for an index while the overlay shows (nullptr for one not drawn).
    Button* buttonAtIndex(int index) const;
    // The button Return presses, or -1.
    virtual int defaultButtonIndex() const = 0;

    bool isVisible() const { return visible_; }
    void dismissWithClickedButtonIndex(int index, bool animated);

    bool touchBegan(const QPointF& point) override;
    // Return presses the default button and Escape the escape button, as on any desktop dialog.
    bool keyPressed(int key) override;

protected:
    explicit ChoiceOverlay(const QString& title);

    void pressed(int index);
    // The button Escape presses; none: Escape is not taken. By default the cancel button.
    virtual std::optional<int> escapeButtonIndex() const;

    // The delegate calls, each with this overlay as sender.
    virtual void reportClicked(int index) = 0;
    virtual void reportWillDismiss(int index) = 0;
    virtual void reportDidDismiss(int index) = 0;
    // Leaves the list of overlays on screen.
    virtual void forget() = 0;

    QString title_;
    QStringList titles_;
    int cancelIndex_ = -1;
    bool visible_ = false;
    std::vector<std::shared_ptr<Button>> buttons_;
};
