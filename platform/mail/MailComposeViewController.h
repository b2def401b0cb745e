#pragma once

#include "platform/mail/MailComposeResult.h"
#include "platform/mail/MailDeliveryResult.h"
#include "platform/mail/MailMessage.h"
#include "platform/mail/SmtpServerSettings.h"
#include "platform/ui/DelegateGuard.h"
#include "platform/ui/ViewController.h"

#include <QStringList>
#include <memory>
#include <vector>

class BarButtonItem;
class Label;
class MailBodyView;
class MailComposeViewControllerDelegate;
class NavigationBar;
class TextField;

// The mail composer: recipients, subject, an editable body and the list of attachments, with
// Cancel and Send. Send delivers through the configured SMTP server off the interface thread.
// A failed delivery is shown in the composer, which stays open with everything it holds, so the
// user can correct a recipient and send again or cancel. The delegate hears Sent, Cancelled, or
// Failed (cancelled after a failed delivery, with its error) and dismisses the composer.
class MailComposeViewController : public ViewController {
public:
    // Whether a mail server is configured (the desktop's "mail account").
    static bool canSendMail();
    // A composer, or nullptr when no mail server is configured.
    static std::shared_ptr<MailComposeViewController> create();

    MailComposeViewControllerDelegate* mailComposeDelegate() const { return delegate_.raw(); }
    void setMailComposeDelegate(MailComposeViewControllerDelegate* delegate);

    void setSubject(const QString& subject);
    void setToRecipients(const QStringList& recipients);
    void setMessageBody(const QString& body, bool isHTML);
    // The bytes are shared, not copied.
    void addAttachmentData(const QByteArray& data, const QString& mimeType,
                           const QString& fileName);
    // Attaches a file read only while sending. False when it cannot be opened.
    bool addAttachmentFile(const QString& path, const QString& mimeType, const QString& fileName);
    // The mail as it would be sent now (with the user's edits once the view is loaded).
    MailMessage message() const;

    void loadView() override;

    // Actions of the bar buttons.
    void send();
    void cancel();
    bool isSending() const { return sending_; }

    // The parts of the screen, for tests and automation.
    NavigationBar* navigationBar() const { return bar_.get(); }
    BarButtonItem* sendButton() const { return sendItem_.get(); }
    BarButtonItem* cancelButton() const { return cancelItem_.get(); }
    TextField* toField() const { return toField_.get(); }
    TextField* subjectField() const { return subjectField_.get(); }
    // One line per attachment: its name and size.
    const std::vector<std::shared_ptr<Label>>& attachmentLabels() const {
        return attachmentLabels_;
    }
    Label* statusLabel() const { return statusLabel_.get(); }
    MailBodyView* bodyView() const { return bodyView_.get(); }

private:
    explicit MailComposeViewController(SmtpServerSettings server);
    void finished(const MailDeliveryResult& result);
    void finish(MailComposeResult result, const QString& error);
    void showStatus(const QString& text, bool isError);
    void setSending(bool sending);
    void refreshAttachments();
    static QStringList splitRecipients(const QString& text);

    SmtpServerSettings server_;
    MailMessage message_;
    DelegateGuard<MailComposeViewControllerDelegate> delegate_;
    bool sending_ = false;
    QString lastError_;

    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<BarButtonItem> sendItem_;
    std::shared_ptr<BarButtonItem> cancelItem_;
    std::shared_ptr<TextField> toField_;
    std::shared_ptr<TextField> subjectField_;
    std::vector<std::shared_ptr<Label>> attachmentLabels_;
    double attachmentsTop_ = 0.0;
    std::shared_ptr<Label> statusLabel_;
    std::shared_ptr<MailBodyView> bodyView_;
};
