/*
 * Puts a frameless QTextEdit over the whole view and keeps the text last given to setBody, so an
 * untouched body can be returned exactly as it came in.
 */
#include "platform/mail/MailBodyView.h"

#include <QTextEdit>

MailBodyView::MailBodyView(const QRectF& frame) : View(frame) {
    edit_ = new QTextEdit(widget());
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setAcceptRichText(true);
    edit_->setGeometry(widget()->rect());
    setBackgroundColor(Color::whiteColor());
}

void MailBodyView::setBody(const QString& body, bool isHTML) {
    original_ = body;
    isHTML_ = isHTML;
    if (isHTML) {
        edit_->setHtml(body);
    } else {
        edit_->setPlainText(body);
    }
    // Cleared after loading, so only changes made afterwards count as edits and body() keeps
    // returning original_ until then.
    edit_->document()->setModified(false);
}

bool MailBodyView::isEdited() const {
    return edit_->document()->isModified();
}

QString MailBodyView::body() const {
    // Left alone, the body goes out exactly as given, not as the editor's rewrite of it.
    if (!isEdited()) {
        return original_;
    }
    return isHTML_ ? edit_->toHtml() : edit_->toPlainText();
}

void MailBodyView::setEditable(bool editable) {
    edit_->setReadOnly(!editable);
}

// Keeps the editor covering the view whenever the view's frame changes.
void MailBodyView::layoutSubviews() {
    edit_->setGeometry(widget()->rect());
}
