/*
 * Wraps a QLineEdit as a text-entry control. One file-wide pointer records the field being edited,
 * and all text fields share it. becomeFirstResponder and resignFirstResponder move that role in a
 * fixed order: ask the delegate, move keyboard focus, show or hide the window's input views, tell
 * the delegate, then send the EditingDidBegin or EditingDidEnd event. Edits in the line edit
 * become EditingChanged events, except those made by setText. Return goes to the delegate's
 * textFieldShouldReturn.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewWidget.h"
#include "platform/ui/Window.h"

#include <QLineEdit>
#include <QPainter>

namespace {
// The destructor clears this when the field being edited is destroyed, so it never names a dead
// field.
TextField* firstResponder = nullptr;

class LineEditWidget : public ViewWidget<QLineEdit> {
public:
    explicit LineEditWidget(View* view) : ViewWidget<QLineEdit>(view) {
        // The line edit draws no frame of its own; paint draws the border style behind it.
        setFrame(false);
        // Focus follows the first responder only; a click that the delegate refuses leaves
        // the keyboard where it is.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoSystemBackground, false);
    }
};
} // namespace

TextField::TextField(const QRectF& frame) : Control(frame, new LineEditWidget(nullptr)) {
    auto* edit = lineEdit();
    // Using the edit as context ties each connection to the line edit's lifetime.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this](const QString&) { userEdited(); });
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [this] { returnPressed(); });
    applyPalette();
}

TextField::~TextField() {
    // Cuts the signal links whose lambdas capture this, so the line edit can no longer call back
    // into a destroyed field.
    QObject::disconnect(lineEdit(), nullptr, nullptr, nullptr);
    if (firstResponder == this) {
        firstResponder = nullptr;
    }
}

QLineEdit* TextField::lineEdit() const {
    return static_cast<QLineEdit*>(widget());
}

QString TextField::text() const {
    return lineEdit()->text();
}

void TextField::setText(const QString& text) {
    // The flag makes userEdited skip the textChanged signal that this setText raises, so no
    // EditingChanged event is sent for text set in code.
    settingText_ = true;
    lineEdit()->setText(text);
    lineEdit()->setCursorPosition(int(text.size()));
    settingText_ = false;
}

QString TextField::placeholder() const {
    return lineEdit()->placeholderText();
}

void TextField::setPlaceholder(const QString& placeholder) {
    lineEdit()->setPlaceholderText(placeholder);
}

void TextField::setFont(const Font& font) {
    // A null font is ignored and the previous font stays.
    if (font.isNull()) {
        return;
    }
    font_ = font;
    lineEdit()->setFont(font_.toQFont());
}

void TextField::setTextColor(const Color& color) {
    textColor_ = color;
    applyPalette();
}

void TextField::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    const Qt::Alignment h = alignment == TextAlignment::Center  ? Qt::AlignHCenter
                            : alignment == TextAlignment::Right ? Qt::AlignRight
                                                                : Qt::AlignLeft;
    lineEdit()->setAlignment(h | Qt::AlignVCenter);
}

void TextField::setBorderStyle(TextBorderStyle style) {
    borderStyle_ = style;
    // Text margins are 6 points on both sides for every border style except None.
    lineEdit()->setTextMargins(style == TextBorderStyle::None ? 0 : 6, 0,
                               style == TextBorderStyle::None ? 0 : 6, 0);
    setNeedsDisplay();
}

bool TextField::clearsButton() const {
    return lineEdit()->isClearButtonEnabled();
}

void TextField::setClearButtonShown(bool shown) {
    lineEdit()->setClearButtonEnabled(shown);
}

void TextField::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    // Disabling also makes the text read-only. Enabling again clears read-only even after
    // setEditable(false).
    lineEdit()->setReadOnly(!enabled);
}

bool TextField::isEditable() const {
    return !lineEdit()->isReadOnly();
}

void TextField::setEditable(bool editable) {
    lineEdit()->setReadOnly(!editable);
}

void TextField::applyPalette() {
    QPalette palette = lineEdit()->palette();
    // A transparent base lets the border and fill from paint show through the line edit.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, textColor_.toQColor());
    QColor placeholder = textColor_.toQColor();
    placeholder.setAlphaF(0.45);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    lineEdit()->setPalette(palette);
    // Reapplies font_ because the constructor calls this before any setFont.
    lineEdit()->setFont(font_.toQFont());
}

void TextField::setInputView(std::shared_ptr<View> view) {
    inputView_ = std::move(view);
}

void TextField::setInputAccessoryView(std::shared_ptr<View> view) {
    inputAccessoryView_ = std::move(view);
}

TextField* TextField::currentFirstResponder() {
    return firstResponder;
}

bool TextField::isFirstResponder() const {
    return firstResponder == this;
}

bool TextField::becomeFirstResponder() {
    if (firstResponder == this) {
        return true;
    }
    if (!isEnabled()) {
        return false;
    }
    // The current field must resign first, and its delegate may refuse, which stops this field
    // from becoming first responder.
    if (firstResponder != nullptr && !firstResponder->resignFirstResponder()) {
        return false;
    }
    auto keep = weak_from_this().lock();
    // A refusal here leaves no first responder if another field resigned in the step above. keep
    // holds this alive, when shared-owned, across the delegate call.
    if (delegate_ != nullptr && !delegate_->textFieldShouldBeginEditing(this)) {
        return false;
    }
    firstResponder = this;
    lineEdit()->setFocus(Qt::OtherFocusReason);
    if (Window* w = window()) {
        // Without input views of its own, the field hides any that an earlier field left on the
        // window.
        if (inputView_ || inputAccessoryView_) {
            w->showInputViews(inputView_, inputAccessoryView_);
        } else {
            w->hideInputViews();
        }
    }
    if (delegate_ != nullptr) {
        delegate_->textFieldDidBeginEditing(this);
    }
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder() {
    if (firstResponder != this) {
        return true;
    }
    auto keep = weak_from_this().lock();
    if (delegate_ != nullptr && !delegate_->textFieldShouldEndEditing(this)) {
        return false;
    }
    firstResponder = nullptr;
    lineEdit()->clearFocus();
    if (Window* w = window()) {
        // Hides only input views that belong to this field, so views another field has put up
        // stay.
        if (w->inputView() == inputView_.get() &&
            w->inputAccessoryView() == inputAccessoryView_.get()) {
            w->hideInputViews();
        }
    }
    if (delegate_ != nullptr) {
        delegate_->textFieldDidEndEditing(this);
    }
    sendActionsForControlEvents(ControlEvent::EditingDidEnd);
    return true;
}

void TextField::endEditingInside(View* root) {
    TextField* field = firstResponder;
    // Ends editing without asking textFieldShouldEndEditing and without an EditingDidEnd event. It
    // hides the key window's input views whoever owns them.
    if (field == nullptr || root == nullptr || !field->isDescendantOfView(root)) {
        return;
    }
    Window* w = Window::keyWindow();
    firstResponder = nullptr;
    field->lineEdit()->clearFocus();
    if (w != nullptr) {
        w->hideInputViews();
    }
    if (field->delegate_ != nullptr) {
        field->delegate_->textFieldDidEndEditing(field);
    }
}

void TextField::userEdited() {
    if (settingText_) {
        return;
    }
    sendActionsForControlEvents(ControlEvent::EditingChanged);
}

void TextField::returnPressed() {
    if (delegate_ != nullptr) {
        delegate_->textFieldShouldReturn(this);
    }
}

bool TextField::keyPressed(int key) {
    // Only the field being edited that has a custom input view intercepts keys.
    if (!inputView_ || !isFirstResponder()) {
        return false;
    }
    if (inputView_->keyPressed(key)) {
        return true;
    }
    // The input view gets each key first. When it does not take a key, every key but Return and
    // Enter is still reported true.
    return key != Qt::Key_Return && key != Qt::Key_Enter;
}

void TextField::paint(QPainter& painter) {
    if (borderStyle_ == TextBorderStyle::RoundedRect || borderStyle_ == TextBorderStyle::Bezel) {
        painter.setPen(QPen(QColor(160, 160, 160), 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(bounds().adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    } else if (borderStyle_ == TextBorderStyle::Line) {
        painter.setPen(QPen(QColor(80, 80, 80), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bounds().adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

bool TextField::touchBegan(const QPointF&) {
    // Returns false here so that clicks in a field already being edited reach the line edit.
    if (isFirstResponder()) {
        return false;
    }
    if (!becomeFirstResponder()) {
        // A refused begin still returns true, so the click never reaches the line edit.
        return true;
    }
    // Let the line edit place the cursor.
    return false;
}
