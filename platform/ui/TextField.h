#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"

#include <memory>

class QLineEdit;
class TextFieldDelegate;

// A one-line text entry. A tap makes it the first responder (after asking its delegate); the
// desktop keyboard types into it; Return asks textFieldShouldReturn. While it is the first
// responder its input view (for example a date picker) and input accessory view (a toolbar) are
// shown at the bottom of the window in place of the phone's keyboard.
class TextField : public Control {
public:
    explicit TextField(const QRectF& frame = {});
    ~TextField() override;

    QString text() const;
    void setText(const QString& text);
    QString placeholder() const;
    void setPlaceholder(const QString& placeholder);
    Font font() const { return font_; }
    void setFont(const Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style);
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    bool clearsButton() const;
    void setClearButtonShown(bool shown);
    void setEnabled(bool enabled) override;
    // A field that is not editable still takes the first responder, so its text can be selected
    // and copied.
    bool isEditable() const;
    void setEditable(bool editable);

    TextFieldDelegate* delegate() const { return delegate_; }
    void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }

    std::shared_ptr<View> inputView() const { return inputView_; }
    void setInputView(std::shared_ptr<View> view);
    std::shared_ptr<View> inputAccessoryView() const { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<View> view);

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    // The field being edited anywhere, or nullptr.
    static TextField* currentFirstResponder();
    // Ends editing without asking when the field being edited lies inside root (a screen
    // leaving the window takes its keyboard along).
    static void endEditingInside(View* root);

    QLineEdit* lineEdit() const;

    void paint(QPainter& painter) override;
    bool touchBegan(const QPointF& point) override;
    // With an input view in the keyboard's place the keys go to that view; typed text is
    // refused, Return still reaches the delegate.
    bool keyPressed(int key) override;

private:
    void userEdited();
    void returnPressed();
    void applyPalette();

    TextFieldDelegate* delegate_ = nullptr;
    Font font_ = Font::systemFontOfSize(Font::systemFontSize());
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Left;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> inputAccessoryView_;
    bool settingText_ = false;
    bool clearing_ = false;
};
