/*
 * Carries what alerts and action sheets share: button titles kept by index, Return and Escape
 * handling, and the one close sequence. A press from a button or key goes through pressed, which
 * reports the click and then runs dismissWithClickedButtonIndex. That method clears visible_,
 * reports will-dismiss, takes the overlay off its window and hands the keys back, then posts
 * did-dismiss to the event loop.
 */
#include "platform/ui/ChoiceOverlay.h"

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <QLineEdit>
#include <QTimer>

// Starts with a 320 by 480 frame and no buttons.
ChoiceOverlay::ChoiceOverlay(const QString& title) : View(QRectF(0, 0, 320, 480)), title_(title) {
}

ChoiceOverlay::~ChoiceOverlay() = default;

int ChoiceOverlay::addButtonWithTitle(const QString& title) {
    titles_.append(title);
    // Indices follow the order of adding: the third title added returns 2.
    return int(titles_.size()) - 1;
}

QString ChoiceOverlay::buttonTitleAtIndex(int index) const {
    return index >= 0 && index < titles_.size() ? titles_.at(index) : QString();
}

Button* ChoiceOverlay::buttonAtIndex(int index) const {
    return index >= 0 && index < int(buttons_.size()) ? buttons_[std::size_t(index)].get()
                                                      : nullptr;
}

bool ChoiceOverlay::touchBegan(const QPointF&) {
    return true;
}

void ChoiceOverlay::pressed(int index) {
    // Once dismissal has begun, a second click or key press cannot report again.
    if (!visible_) {
        return;
    }
    // Needs the overlay to be owned by a shared_ptr; the strong reference keeps it alive if the
    // delegate releases it from reportClicked before the dismissal below runs.
    auto keep = shared_from_this();
    reportClicked(index);
    dismissWithClickedButtonIndex(index, true);
}

void ChoiceOverlay::dismissWithClickedButtonIndex(int index, bool) {
    if (!visible_) {
        return;
    }
    // The same reference is captured by the posted call below, so the overlay lives until
    // reportDidDismiss has run.
    auto keep = std::static_pointer_cast<ChoiceOverlay>(shared_from_this());
    // Cleared before any callback, so a delegate that calls back in returns early at the check
    // above.
    visible_ = false;
    reportWillDismiss(index);
    // An alert still waiting in the queue is in no window yet: the key window holds its place.
    Window* window = this->window() != nullptr ? this->window() : Window::keyWindow();
    if (window != nullptr) {
        window->dismissOverlay(this);
    }
    forget();
    // Focus goes back to the field being edited only when no other overlay took the keys.
    const bool overlayHasKeys = window != nullptr && window->focusTopOverlay();
    if (TextField* editing = TextField::currentFirstResponder(); editing && !overlayHasKeys) {
        editing->lineEdit()->setFocus(Qt::OtherFocusReason);
    }
    QTimer::singleShot(0, [keep, index] { keep->reportDidDismiss(index); });
}

std::optional<int> ChoiceOverlay::escapeButtonIndex() const {
    return cancelIndex_ >= 0 ? std::optional<int>(cancelIndex_) : std::nullopt;
}

bool ChoiceOverlay::keyPressed(int key) {
    // Return is consumed even when there is no default button (index -1); Escape falls through to
    // the caller when escapeButtonIndex gives none.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const int index = defaultButtonIndex();
        if (index >= 0) {
            pressed(index);
        }
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (const std::optional<int> index = escapeButtonIndex()) {
            pressed(*index);
            return true;
        }
    }
    return false;
}
