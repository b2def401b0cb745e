/*
 * Holds the fields of one mail, with attachments kept in the order added, and decides which
 * addresses count as bare local@domain addresses.
 */
#include "platform/mail/MailMessage.h"

#include <QFile>

void MailMessage::setMessageBody(const QString& body, bool isHTML) {
    body_ = body;
    isHTML_ = isHTML;
}

void MailMessage::addAttachmentData(const QByteArray& data, const QString& mimeType,
                                    const QString& fileName) {
    attachments_.push_back(MailAttachment{mimeType, fileName, data, QString()});
}

bool MailMessage::addAttachmentFile(const QString& path, const QString& mimeType,
                                    const QString& fileName) {
    // The file is opened only to check it can be read now; it closes when file leaves scope and is
    // opened again while sending, where it can still fail.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    attachments_.push_back(MailAttachment{mimeType, fileName, QByteArray(), path});
    return true;
}

bool MailMessage::isValidAddress(const QString& address) {
    // Exactly one @, neither first nor last, and at most 254 characters: "a@b" passes, "@b", "a@"
    // and "a@b@c" fail.
    const qsizetype at = address.lastIndexOf(u'@');
    if (at <= 0 || at == address.size() - 1 || address.size() > 254 ||
        address.indexOf(u'@') != at) {
        return false;
    }
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        // Space, control characters, DEL and anything outside ASCII are refused.
        if (u <= 0x20 || u >= 0x7f) {
            return false;
        }
        if (QStringView(u"<>()[]\\,;:\"").contains(c)) {
            return false;
        }
    }
    return true;
}
