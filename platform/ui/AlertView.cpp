/*
 * Builds a centred box holding a title, a message and buttons, and queues it on the key window.
 * The constructor puts the cancel title at index 0 and the other titles after it. show builds the
 * subviews, records the alert in a file-wide registry and passes it to Window::enqueueAlert, and
 * layoutSubviews sizes the box to fit its content. Each button calls pressed with its index, the
 * report overrides pass the outcome on to the delegate, and forget removes the alert from the
 * registry, also when it is destroyed.
 */
#include "platform/ui/AlertView.h"

#include "platform/foundation/ConsoleLog.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <QWidget>
#include <algorithm>

namespace {
std::vector<AlertView*>& registry() {
    static std::vector<AlertView*> all;
    return all;
}
constexpr double kBoxWidth = 284;
constexpr double kButtonHeight = 43;
} // namespace

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : ChoiceOverlay(title), message_(message) {
    delegate_.set(delegate);
    if (!cancelButtonTitle.isEmpty()) {
        // Appended straight to titles_, which fixes cancel at index 0 ahead of every other title.
        titles_.append(cancelButtonTitle);
        cancelIndex_ = 0;
    }
    titles_.append(otherButtonTitles);
    // Dims the window behind the box to 40% black.
    setBackgroundColor(Color::colorWithWhite(0, 0.4));
}

AlertView::~AlertView() {
    forget();
}

void AlertView::forget() {
    auto& all = registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

std::vector<AlertView*> AlertView::alerts() {
    return registry();
}

void AlertView::setTitle(const QString& title) {
    title_ = title;
    // Before show there are no labels yet; build picks up title_ when it runs.
    if (titleLabel_) {
        titleLabel_->setText(title);
        layoutSubviews();
    }
}

void AlertView::setMessage(const QString& message) {
    message_ = message;
    if (messageLabel_) {
        messageLabel_->setText(message);
        layoutSubviews();
    }
}

void AlertView::show() {
    if (visible_) {
        return;
    }
    // Always the key window, unlike an action sheet, which prefers its view's window.
    Window* window = Window::keyWindow();
    if (window == nullptr) {
        ConsoleLog::write(QStringLiteral("An alert cannot be shown without a window: ") + title_);
        return;
    }
    // build sets the frame to the key window's bounds and lays out the box before the window
    // receives the alert.
    build();
    visible_ = true;
    registry().push_back(this);
    widget()->setFocusPolicy(Qt::StrongFocus);
    window->enqueueAlert(std::static_pointer_cast<View>(shared_from_this()));
}

void AlertView::build() {
    for (const auto& button : buttons_) {
        // Every title gets a button here, so buttons_ never contains a null pointer.
        button->removeFromSuperview();
    }
    buttons_.clear();
    if (box_) {
        box_->removeFromSuperview();
    }
    box_ = std::make_shared<View>();
    box_->setBackgroundColor(Color::colorWithRed(0.03, 0.1, 0.3, 0.92));
    box_->setCornerRadius(10);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::boldSystemFontOfSize(17));
    titleLabel_->setTextColor(Color::whiteColor());
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setText(title_);
    box_->addSubview(titleLabel_);
    messageLabel_ = std::make_shared<Label>();
    messageLabel_->setFont(Font::systemFontOfSize(15));
    messageLabel_->setTextColor(Color::whiteColor());
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setText(message_);
    box_->addSubview(messageLabel_);
    for (int i = 0; i < titles_.size(); ++i) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setTitle(titles_.at(i));
        // The cancel button uses the regular weight and all other buttons are bold.
        button->titleLabel()->setFont(i == cancelIndex_ ? Font::systemFontOfSize(16)
                                                        : Font::boldSystemFontOfSize(16));
        // The button Return presses stands out a little.
        button->setBackgroundColor(
            Color::colorWithWhite(1, i == defaultButtonIndex() && titles_.size() > 1 ? 0.3 : 0.18));
        button->setCornerRadius(6);
        button->addTarget([this, i] { pressed(i); }, ControlEvent::TouchUpInside);
        box_->addSubview(button);
        buttons_.push_back(button);
    }
    addSubview(box_);
    if (Window* window = Window::keyWindow()) {
        setFrame(window->bounds());
    }
    layoutSubviews();
}

void AlertView::layoutSubviews() {
    if (!box_) {
        return;
    }
    const QRectF b = bounds();
    // A 12-point margin on each side gives 284 − 24 = 260 for the labels and buttons.
    const double inner = kBoxWidth - 24;
    const double titleHeight =
        title_.isEmpty() ? 0 : titleLabel_->sizeThatFits(QSizeF(inner, 0)).height();
    const double messageHeight =
        message_.isEmpty() ? 0 : messageLabel_->sizeThatFits(QSizeF(inner, 0)).height();
    double y = 16;
    titleLabel_->setFrame(QRectF(12, y, inner, titleHeight));
    // The 8-point gap follows only a title that is not empty.
    y += titleHeight + (titleHeight > 0 ? 8 : 0);
    messageLabel_->setFrame(QRectF(12, y, inner, messageHeight));
    y += messageHeight + 14;
    // Two buttons sit side by side (cancel on the left); otherwise they stack, cancel last.
    const int count = int(buttons_.size());
    if (count == 2) {
        // Two buttons are each (260 − 10) / 2 = 125 wide, with a 10-point gap between them.
        const double w = (inner - 10) / 2;
        // Cancel goes on the left whether it sits at index 0 or at index 1; with no cancel button,
        // index 0 goes on the left.
        const int left = cancelIndex_ == 1 ? 1 : 0;
        buttons_[std::size_t(left)]->setFrame(QRectF(12, y, w, kButtonHeight));
        buttons_[std::size_t(1 - left)]->setFrame(QRectF(12 + w + 10, y, w, kButtonHeight));
        y += kButtonHeight + 12;
    } else {
        for (int i = 0; i < count; ++i) {
            if (i == cancelIndex_) {
                continue;
            }
            buttons_[std::size_t(i)]->setFrame(QRectF(12, y, inner, kButtonHeight));
            y += kButtonHeight + 8;
        }
        // When the buttons are stacked, cancel is placed last, below all the others.
        if (cancelIndex_ >= 0 && cancelIndex_ < count) {
            buttons_[std::size_t(cancelIndex_)]->setFrame(QRectF(12, y, inner, kButtonHeight));
            y += kButtonHeight + 8;
        }
        y += 4;
    }
    // The box height is capped to leave 10 points above and below it; for example, a 480-high
    // window allows at most 460.
    const double height = qMin(y, b.height() - 20);
    box_->setFrame(
        QRectF((b.width() - kBoxWidth) / 2, (b.height() - height) / 2, kBoxWidth, height));
}

void AlertView::reportClicked(int index) {
    if (auto* delegate = delegate_.get()) {
        delegate->clickedButtonAtIndex(this, index);
    }
}

void AlertView::reportWillDismiss(int index) {
    if (auto* delegate = delegate_.get()) {
        delegate->willDismissWithButtonIndex(this, index);
    }
}

void AlertView::reportDidDismiss(int index) {
    if (auto* delegate = delegate_.get()) {
        delegate->didDismissWithButtonIndex(this, index);
    }
}

void AlertView::setDelegate(AlertViewDelegate* delegate) {
    delegate_.set(delegate);
}

int AlertView::defaultButtonIndex() const {
    const int other = firstOtherButtonIndex();
    // When the only button is cancel, there is no other button, so this falls back to index 0.
    return other >= 0 ? other : (numberOfButtons() > 0 ? 0 : -1);
}

std::optional<int> AlertView::escapeButtonIndex() const {
    // Any index that has been set wins, including -1; only an unset index falls back to
    // ChoiceOverlay's choice.
    return escapeIndex_ ? escapeIndex_ : ChoiceOverlay::escapeButtonIndex();
}
