#pragma once

#include "platform/ui/View.h"

class QTextEdit;

// The composer's editable body: rich text, as the mail will carry it.
class MailBodyView : public View {
public:
    explicit MailBodyView(const QRectF& frame = {});

    void setBody(const QString& body, bool isHTML);
    // The body as given, or the edited text once the user changed it (HTML or plain as given).
    QString body() const;
    bool isEdited() const;
    void setEditable(bool editable);
    QTextEdit* textEdit() const { return edit_; }

    void layoutSubviews() override;

private:
    QTextEdit* edit_ = nullptr;
    QString original_;
    bool isHTML_ = false;
};
