/*
 * Builds an action sheet and shows it over a window, either as a dimmed bar along the bottom edge
 * or, on a tablet screen, as a floating popover that may point at an anchor rectangle. The
 * constructor fixes the button indices through addButtonWithTitle: the destructive button, then
 * the others, then cancel. present picks a window, records the sheet in a file-wide registry and
 * hands it to the window as an overlay. build creates the panel, title and buttons, and
 * layoutSubviews places them. paint draws the popover's arrow from the anchor and panel frame that
 * layout stored, and forget takes the sheet out of the registry again, also on destruction.
 */
#include "platform/ui/ActionSheet.h"

#include "platform/foundation/ConsoleLog.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>

namespace {
// Holds raw pointers to the sheets that present added, and nothing keeps them alive. forget, which
// the destructor also calls, removes a sheet's entry.
std::vector<ActionSheet*>& registry() {
    static std::vector<ActionSheet*> all;
    return all;
}
constexpr double kButtonHeight = 44;
constexpr double kGap = 8;
constexpr double kPopoverWidth = 272;
// The arrow's height, which is also half the width of its base, in points.
constexpr double kArrow = 12;
} // namespace

ActionSheet::ActionSheet(const QString& title, ActionSheetDelegate* delegate,
                         const QString& cancelButtonTitle, const QString& destructiveButtonTitle,
                         const QStringList& otherButtonTitles)
    : ChoiceOverlay(title) {
    delegate_.set(delegate);
    if (!destructiveButtonTitle.isEmpty()) {
        // Added before any other title, so its index comes first; the returned index is kept so
        // build can colour this button red.
        destructiveIndex_ = addButtonWithTitle(destructiveButtonTitle);
    }
    for (const QString& other : otherButtonTitles) {
        addButtonWithTitle(other);
    }
    if (!cancelButtonTitle.isEmpty()) {
        // Added last, so the cancel button has the highest index; build and layoutSubviews compare
        // against this value.
        cancelIndex_ = addButtonWithTitle(cancelButtonTitle);
    }
}

ActionSheet::~ActionSheet() {
    // Unregisters the sheet so that sheets() never hands out a pointer to a sheet that has been
    // destroyed.
    forget();
}

void ActionSheet::forget() {
    auto& all = registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

std::vector<ActionSheet*> ActionSheet::sheets() {
    // Returns a copy, so callers can iterate over it while sheets dismiss and unregister
    // themselves.
    return registry();
}

void ActionSheet::showInView(View* view) {
    present(view, std::nullopt);
}

void ActionSheet::showFromRect(const QRectF& rect, View* view, bool) {
    present(view, rect);
}

void ActionSheet::present(View* view, const std::optional<QRectF>& rect) {
    // A repeated call while the sheet is shown does nothing, so the registry holds each sheet only
    // once.
    if (visible_) {
        return;
    }
    // Uses the view's own window when it has one, and the key window otherwise.
    Window* window =
        view != nullptr && view->window() != nullptr ? view->window() : Window::keyWindow();
    if (window == nullptr) {
        ConsoleLog::write(QStringLiteral("An action sheet cannot be shown without a window: ") +
                          title_);
        return;
    }
    // Decided anew on each presentation from the main screen. showInView on a tablet gives a
    // centred popover that has no arrow.
    popover_ = Screen::mainScreen().isTablet();
    hasArrow_ = popover_ && rect.has_value();
    if (hasArrow_) {
        // Converting with nullptr puts the anchor in window coordinates, which layoutSubviews and
        // paint compare against the panel frame. Without a view, the rectangle is taken as already
        // being in those coordinates.
        anchor_ = view != nullptr ? view->convertRect(*rect, nullptr) : *rect;
    } else {
        anchor_ = QRectF();
    }
    visible_ = true;
    registry().push_back(this);
    // A popover leaves the window undimmed around it, while the bottom sheet dims everything
    // behind it to 40% black.
    setBackgroundColor(popover_ ? Color::clearColor() : Color::colorWithWhite(0, 0.4));
    build();
    widget()->setFocusPolicy(Qt::StrongFocus);
    // shared_from_this requires the sheet to be owned by a shared_ptr before it is presented.
    window->presentOverlay(std::static_pointer_cast<View>(shared_from_this()));
    // Layout runs once the window holds the sheet, so that positions use the bounds the sheet has
    // there.
    layoutSubviews();
}

void ActionSheet::build() {
    // Clears out any earlier panel and buttons, so that calling build again does not stack
    // duplicates.
    for (const auto& button : buttons_) {
        if (button) {
            button->removeFromSuperview();
        }
    }
    buttons_.clear();
    if (panel_) {
        panel_->removeFromSuperview();
    }
    panel_ = std::make_shared<View>();
    panel_->setBackgroundColor(popover_ ? Color::colorWithRed(0.05, 0.1, 0.2, 0.95)
                                        : Color::colorWithRed(0.1, 0.12, 0.16, 0.9));
    panel_->setCornerRadius(popover_ ? 8 : 0);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::systemFontOfSize(13));
    titleLabel_->setTextColor(Color::colorWithWhite(0.85, 1));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setText(title_);
    panel_->addSubview(titleLabel_);
    for (int i = 0; i < titles_.size(); ++i) {
        // The null placeholder keeps each buttons_ index equal to its titles_ index, so pressed(i)
        // and layoutSubviews both use the same numbering.
        if (popover_ && i == cancelIndex_) {
            // A popover has no cancel button: a tap outside it cancels.
            buttons_.push_back(nullptr);
            continue;
        }
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setTitle(titles_.at(i));
        button->titleLabel()->setFont(Font::boldSystemFontOfSize(17));
        button->setCornerRadius(8);
        if (i == destructiveIndex_) {
            button->setBackgroundColor(Color::colorWithRed(0.8, 0.1, 0.1, 1));
        } else if (i == cancelIndex_) {
            button->setBackgroundColor(Color::colorWithWhite(0.2, 1));
        } else {
            button->setBackgroundColor(Color::colorWithWhite(0.95, 1));
            button->setTitleColor(Color::blackColor());
        }
        // Each button reports its title index, and not its position among the buttons that are
        // actually drawn.
        button->addTarget([this, i] { pressed(i); }, ControlEvent::TouchUpInside);
        panel_->addSubview(button);
        buttons_.push_back(button);
    }
    addSubview(panel_);
}

void ActionSheet::layoutSubviews() {
    if (!panel_) {
        return;
    }
    const QRectF b = bounds();
    const double width = popover_ ? kPopoverWidth : b.width();
    // A 20-point margin on each side: a 320-wide phone gives an inner width of 280, and a popover
    // gives 272 − 40 = 232.
    const double inner = width - 2 * 20;
    double y = 12;
    // An untitled sheet skips the label entirely, so its buttons start at y = 12.
    if (!title_.isEmpty()) {
        const double h = titleLabel_->sizeThatFits(QSizeF(inner, 0)).height();
        titleLabel_->setFrame(QRectF(20, y, inner, h));
        y += h + 12;
    }
    for (int i = 0; i < int(buttons_.size()); ++i) {
        if (!buttons_[std::size_t(i)]) {
            continue;
        }
        // The cancel button sits 8 points further down than the spacing between the other buttons.
        if (i == cancelIndex_) {
            y += 8;
        }
        buttons_[std::size_t(i)]->setFrame(QRectF(20, y, inner, kButtonHeight));
        y += kButtonHeight + kGap;
    }
    // Worked example for an untitled sheet with one button plus cancel: the button sits at 12 and
    // y becomes 64; cancel sits at 72 and y becomes 124; the height is then 130.
    const double height = y + 6;
    QRectF panel;
    if (!popover_) {
        panel = QRectF(0, b.height() - height, width, height);
    } else if (!hasArrow_) {
        panel = QRectF((b.width() - width) / 2, (b.height() - height) / 2, width, height);
    } else {
        // Below the anchor when it fits, else above it; kept inside the window.
        const double x = std::clamp(anchor_.center().x() - width / 2, 10.0, b.width() - width - 10);
        // Example: an anchor whose bottom is at 100, a panel of height 130 and a window 768 high
        // give 100 + 12 + 130 = 242 ≤ 758, so the panel goes below the anchor with its top at 112.
        const bool below = anchor_.bottom() + kArrow + height <= b.height() - 10;
        const double top = below ? anchor_.bottom() + kArrow : anchor_.top() - kArrow - height;
        // When the panel goes above an anchor near the top of the window, its top is held at 10.
        panel = QRectF(x, std::max(10.0, top), width, height);
    }
    panel_->setFrame(panel);
    // Requests a repaint so that paint draws the arrow against the new panel frame.
    setNeedsDisplay();
}

QRectF ActionSheet::panelFrame() const {
    return panel_ ? panel_->frame() : QRectF();
}

void ActionSheet::paint(QPainter& painter) {
    if (!hasArrow_ || !panel_) {
        return;
    }
    const QRectF panel = panel_->frame();
    // Keeping the tip 14 points inside the panel's edges keeps the arrow's 12-point half base
    // within the panel.
    const double x = std::clamp(anchor_.center().x(), panel.left() + 14, panel.right() - 14);
    QPainterPath arrow;
    // A panel below the anchor gets an arrow on its top edge that points up, and otherwise one on
    // its bottom edge that points down. The base overlaps the panel by 1 point so no seam shows.
    if (panel.top() >= anchor_.bottom()) {
        arrow.moveTo(x - kArrow, panel.top() + 1);
        arrow.lineTo(x, panel.top() - kArrow);
        arrow.lineTo(x + kArrow, panel.top() + 1);
    } else {
        arrow.moveTo(x - kArrow, panel.bottom() - 1);
        arrow.lineTo(x, panel.bottom() + kArrow);
        arrow.lineTo(x + kArrow, panel.bottom() - 1);
    }
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    // The arrow uses the panel's own colour, so it reads as part of the panel.
    painter.setBrush(panel_->backgroundColor().toQColor());
    painter.drawPath(arrow);
}

void ActionSheet::touchEnded(const QPointF& point) {
    // Only a popover closes on an outside tap, and it reports the cancel index. Taps outside the
    // bottom sheet are ignored.
    if (popover_ && panel_ && !panel_->frame().contains(point)) {
        pressed(cancelIndex_);
    }
}

void ActionSheet::reportClicked(int index) {
    // Calls the delegate only when the guard yields one.
    if (auto* delegate = delegate_.get()) {
        delegate->clickedButtonAtIndex(this, index);
    }
}

void ActionSheet::reportWillDismiss(int index) {
    if (auto* delegate = delegate_.get()) {
        delegate->willDismissWithButtonIndex(this, index);
    }
}

void ActionSheet::reportDidDismiss(int index) {
    if (auto* delegate = delegate_.get()) {
        delegate->didDismissWithButtonIndex(this, index);
    }
}

void ActionSheet::setDelegate(ActionSheetDelegate* delegate) {
    delegate_.set(delegate);
}

int ActionSheet::defaultButtonIndex() const {
    // Counts the buttons other than cancel.
    const int choices = numberOfButtons() - (cancelIndex_ >= 0 ? 1 : 0);
    if (choices == 1) {
        // With exactly one choice, it is whichever of indices 0 and 1 is not cancel. For example,
        // a destructive button plus cancel has cancel at 1, so this returns 0.
        return cancelIndex_ == 0 ? 1 : 0;
    }
    // With no choices it returns the cancel index (which is -1 without a cancel button); two or
    // more choices give -1.
    return choices == 0 ? cancelIndex_ : -1;
}
