#pragma once

#include "platform/mail/MailMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <memory>
#include <vector>

// Produces the MIME form of a message piece by piece, as the SMTP upload asks for it: headers,
// the body and each attachment in base64, read from its bytes or its file one chunk at a time.
class MailMessageReader {
public:
    explicit MailMessageReader(const MailMessage& message,
                               const QDateTime& date = QDateTime::currentDateTime());

    // Copies up to size bytes into buffer: the count, 0 at the end, -1 when an attachment file
    // could not be read (errorString says which).
    qint64 read(char* buffer, qint64 size);
    QByteArray readAll();
    QString errorString() const { return error_; }

    // Header helpers, public for the sender's envelope and for tests.
    static QByteArray encodeHeaderText(const QString& text);
    static QByteArray mimeTypeToken(const QString& mimeType);

private:
    enum class Kind { Literal, Base64Bytes, Base64File };
    struct Segment {
        Kind kind;
        QByteArray bytes; // shared with the message, never copied
        QString path;
        QString fileName;
    };

    bool fill();
    bool encodeNextChunk(Segment& segment);
    void appendBase64Lines(const QByteArray& raw);
    QByteArray headerBlock(const MailMessage& message, const QDateTime& date) const;
    static QByteArray attachmentHeaders(const MailAttachment& attachment);

    QByteArray boundary_;
    std::vector<Segment> segments_;
    size_t current_ = 0;
    qint64 offset_ = 0; // within the current segment's bytes
    std::unique_ptr<QFile> file_;
    QByteArray pending_;
    qint64 pendingPos_ = 0;
    QString error_;
};
