/*
 * Builds a bar from a rounded text field and a Cancel button, lays them out across the bar and
 * paints a tinted gradient behind them. The bar is the field's own delegate and forwards each
 * editing step, Return and every user text change to its delegate, as it does the Cancel button's
 * tap. With no delegate set, editing may begin and end, and the events go nowhere.
 */
#include "platform/ui/SearchBar.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBarDelegate.h"
#include "platform/ui/TextField.h"

#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>

SearchBar::SearchBar(const QRectF& frame)
    : View(frame), tint_(Color::colorWithRed(0.68, 0.73, 0.78, 1)) {
    field_ = std::make_shared<TextField>(QRectF());
    field_->setBorderStyle(TextBorderStyle::RoundedRect);
    field_->setFont(Font::systemFontOfSize(14));
    field_->setClearButtonShown(true);
    field_->setReturnKeyType(ReturnKeyType::Search);
    // The bar answers the field's delegate calls itself; user edits arrive separately through
    // EditingChanged.
    field_->setDelegate(this);
    field_->addTarget([this] { textChanged(); }, ControlEvent::EditingChanged);
    addSubview(field_);
    cancel_ = Button::buttonWithType(ButtonType::RoundedRect);
    cancel_->setTitle(QStringLiteral("Cancel"));
    cancel_->titleLabel()->setFont(Font::boldSystemFontOfSize(12));
    cancel_->addTarget([this] { cancelTapped(); }, ControlEvent::TouchUpInside);
    // Cancel starts hidden, matching showsCancel_ being false, and layoutSubviews then gives it
    // zero width.
    cancel_->setHidden(true);
    addSubview(cancel_);
    setAutoresizingMask(AutoresizingFlag::FlexibleWidth);
    layoutSubviews();
}

SearchBar::~SearchBar() {
    // Clears the field's pointer back to this bar before the bar is gone.
    field_->setDelegate(nullptr);
}

QString SearchBar::text() const {
    return field_->text();
}

void SearchBar::setText(const QString& text) {
    field_->setText(text);
}

QString SearchBar::placeholder() const {
    return field_->placeholder();
}

void SearchBar::setPlaceholder(const QString& placeholder) {
    field_->setPlaceholder(placeholder);
}

// Hiding Cancel and relaying out together make the field widen or narrow at once.
void SearchBar::setShowsCancelButton(bool shows, bool) {
    showsCancel_ = shows;
    cancel_->setHidden(!shows);
    layoutSubviews();
}

void SearchBar::setTintColor(const Color& tint) {
    tint_ = tint;
    setNeedsDisplay();
}

bool SearchBar::becomeFirstResponder() {
    return field_->becomeFirstResponder();
}

bool SearchBar::resignFirstResponder() {
    return field_->resignFirstResponder();
}

bool SearchBar::isFirstResponder() const {
    return field_->isFirstResponder();
}

void SearchBar::layoutSubviews() {
    const QRectF b = bounds();
    // Both are 30 points tall, centered vertically and kept 6 points from the edges. At width 320
    // without Cancel the field is 308 wide; with it the field is 242 wide and Cancel sits at x
    // 254, 60 wide, leaving a 6-point gap.
    const double cancelWidth = showsCancel_ ? 60 : 0;
    field_->setFrame(QRectF(6, (b.height() - 30) / 2,
                            b.width() - 12 - (showsCancel_ ? cancelWidth + 6 : 0), 30));
    cancel_->setFrame(QRectF(b.width() - 6 - cancelWidth, (b.height() - 30) / 2, cancelWidth, 30));
}

void SearchBar::paintBackground(QPainter& painter) {
    const QRectF r = bounds();
    const QColor base = tint_.toQColor();
    // Lighter at the top and darker at the bottom, with a darker line along the bottom laid on the
    // half pixel so a 1-point pen stays sharp.
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, base.lighter(115));
    gradient.setColorAt(1, base.darker(110));
    painter.fillRect(r, gradient);
    painter.setPen(base.darker(150));
    painter.drawLine(r.bottomLeft() - QPointF(0, 0.5), r.bottomRight() - QPointF(0, 0.5));
}

bool SearchBar::textFieldShouldBeginEditing(TextField*) {
    // No delegate means editing may begin; the same holds for ending editing below.
    return delegate_ == nullptr || delegate_->searchBarShouldBeginEditing(this);
}

void SearchBar::textFieldDidBeginEditing(TextField*) {
    if (delegate_ != nullptr) {
        delegate_->searchBarTextDidBeginEditing(this);
    }
}

bool SearchBar::textFieldShouldEndEditing(TextField*) {
    return delegate_ == nullptr || delegate_->searchBarShouldEndEditing(this);
}

void SearchBar::textFieldDidEndEditing(TextField*) {
    if (delegate_ != nullptr) {
        delegate_->searchBarTextDidEndEditing(this);
    }
}

bool SearchBar::textFieldShouldReturn(TextField*) {
    if (delegate_ != nullptr) {
        delegate_->searchBarSearchButtonClicked(this);
    }
    // Return always counts as handled once the search has been reported.
    return true;
}

void SearchBar::textChanged() {
    if (delegate_ != nullptr) {
        // The field's current text goes to the delegate with each user change.
        delegate_->textDidChange(this, field_->text());
    }
}

void SearchBar::cancelTapped() {
    if (delegate_ != nullptr) {
        delegate_->searchBarCancelButtonClicked(this);
    }
}
