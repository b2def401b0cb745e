#pragma once

#include "platform/mail/MailAttachment.h"

#include <QString>
#include <QStringList>
#include <vector>

// The content of one mail as the composer holds it. Texts from the user (subject, names,
// addresses) never reach the headers unchecked: line breaks are dropped and addresses are
// validated, so nothing can add a header or a recipient.
class MailMessage {
public:
    void setSubject(const QString& subject) { subject_ = subject; }
    QString subject() const { return subject_; }
    void setToRecipients(const QStringList& recipients) { toRecipients_ = recipients; }
    QStringList toRecipients() const { return toRecipients_; }
    void setSender(const QString& sender) { sender_ = sender; }
    QString sender() const { return sender_; }
    void setMessageBody(const QString& body, bool isHTML);
    QString body() const { return body_; }
    bool isHTML() const { return isHTML_; }

    // The bytes are shared with the caller (QByteArray is implicitly shared), not copied.
    void addAttachmentData(const QByteArray& data, const QString& mimeType,
                           const QString& fileName);
    // Attaches a file that is read only while sending. False when it cannot be opened now.
    bool addAttachmentFile(const QString& path, const QString& mimeType, const QString& fileName);
    const std::vector<MailAttachment>& attachments() const { return attachments_; }
    // A bare address (local@domain, printable ASCII, no spaces, brackets or separators); the
    // only form put into headers and the SMTP envelope.
    static bool isValidAddress(const QString& address);

private:
    QString subject_;
    QStringList toRecipients_;
    QString sender_;
    QString body_;
    bool isHTML_ = false;
    std::vector<MailAttachment> attachments_;
};
