/*
 * Declares the search bar, which owns its text field and Cancel button and reports to a delegate
 * that it does not own.
 */
#pragma once

#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/View.h"

#include <memory>

class Button;
class SearchBarDelegate;
class TextField;

// A search field on a bar, with an optional Cancel button. Editing, text changes, Return
// (search) and Cancel reach the delegate.
class SearchBar : public View, private TextFieldDelegate {
public:
    // The default frame is a 320 x 44 bar.
    explicit SearchBar(const QRectF& frame = QRectF(0, 0, 320, 44));
    ~SearchBar() override;

    QString text() const;
    // Setting the text from code does not report a change.
    void setText(const QString& text);
    QString placeholder() const;
    void setPlaceholder(const QString& placeholder);
    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool shows, bool animated = false);
    Color tintColor() const { return tint_; }
    void setTintColor(const Color& tint);

    SearchBarDelegate* delegate() const { return delegate_; }
    void setDelegate(SearchBarDelegate* delegate) { delegate_ = delegate; }

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

    // Raw pointers into the bar's own subviews; they stay valid only while the bar lives.
    TextField* searchField() const { return field_.get(); }
    Button* cancelButton() const { return cancel_.get(); }

    void layoutSubviews() override;
    void paintBackground(QPainter& painter) override;

private:
    // The field's delegate calls are private: the bar is the field's delegate and turns these
    // calls into search-bar delegate calls.
    bool textFieldShouldBeginEditing(TextField*) override;
    void textFieldDidBeginEditing(TextField*) override;
    bool textFieldShouldEndEditing(TextField*) override;
    void textFieldDidEndEditing(TextField*) override;
    bool textFieldShouldReturn(TextField*) override;
    void textChanged();
    void cancelTapped();

    // Not owned and never cleared by the bar; it must stay valid for as long as it is set.
    SearchBarDelegate* delegate_ = nullptr;
    std::shared_ptr<TextField> field_;
    std::shared_ptr<Button> cancel_;
    // Drives both Cancel's visibility and the field's width in layoutSubviews.
    bool showsCancel_ = false;
    Color tint_;
};
