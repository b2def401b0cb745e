/*
 * Produces a whole multipart/mixed mail as a byte stream that read() hands out in pieces. The
 * constructor lists segments in order: header block, body part headers, body, each attachment's
 * headers and content, then the closing boundary. Literal segments go out unchanged; content
 * segments are base64-encoded one chunk at a time into pending_, and a file is opened only when
 * its turn comes, so at most one chunk of it is in memory. fill moves from segment to segment;
 * after a read error every read returns -1.
 */
#include "platform/mail/MailMessageReader.h"

#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cstring>

namespace {
// 57 raw bytes make one 76-character base64 line; a chunk is a whole number of lines.
constexpr qint64 kLineBytes = 57;
// 57 * 1024 = 58368 bytes, 1024 full lines; being a multiple of 3, every chunk but the last
// encodes without padding, so the encoded chunks joined equal the encoding of the whole.
constexpr qint64 kChunkBytes = kLineBytes * 1024;

const QByteArray kCrlf = QByteArrayLiteral("\r\n");

// Header values never carry line breaks or other control characters from outside input.
QString singleLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        out.append(c.unicode() < 0x20 || c.unicode() == 0x7f ? QChar(u' ') : c);
    }
    return out;
}

bool isPlainAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// Called only for text that passed isPlainAscii, so toLatin1 loses nothing; a"b becomes "a\"b".
QByteArray quoted(const QString& text) {
    QByteArray out = text.toLatin1();
    out.replace('\\', "\\\\");
    out.replace('"', "\\\"");
    return '"' + out + '"';
}

// RFC 2231 form of a parameter value outside ASCII: charset''percent-encoded.
QByteArray extendedValue(const QString& text) {
    return "UTF-8''" + text.toUtf8().toPercentEncoding();
}
} // namespace

MailMessageReader::MailMessageReader(const MailMessage& message, const QDateTime& date)
    : boundary_("=_papyrant_" + QUuid::createUuid().toByteArray(QUuid::Id128)) {
    const QByteArray separator = "--" + boundary_ + kCrlf;
    segments_.push_back({Kind::Literal, headerBlock(message, date), {}, {}});

    QByteArray bodyHeaders = separator;
    bodyHeaders += message.isHTML() ? "Content-Type: text/html; charset=UTF-8"
                                    : "Content-Type: text/plain; charset=UTF-8";
    bodyHeaders += kCrlf + "Content-Transfer-Encoding: base64" + kCrlf + kCrlf;
    segments_.push_back({Kind::Literal, bodyHeaders, {}, {}});
    // The body is always base64 of its UTF-8, so long lines and any characters need no other
    // encoding.
    segments_.push_back({Kind::Base64Bytes, message.body().toUtf8(), {}, {}});

    for (const MailAttachment& attachment : message.attachments()) {
        segments_.push_back({Kind::Literal, separator + attachmentHeaders(attachment), {}, {}});
        if (attachment.filePath.isEmpty()) {
            segments_.push_back({Kind::Base64Bytes, attachment.data, {}, attachment.fileName});
        } else {
            segments_.push_back(
                {Kind::Base64File, {}, attachment.filePath, singleLine(attachment.fileName)});
        }
    }
    // The closing delimiter; nothing follows it.
    segments_.push_back({Kind::Literal, "--" + boundary_ + "--" + kCrlf, {}, {}});
}

QByteArray MailMessageReader::encodeHeaderText(const QString& text) {
    const QString line = singleLine(text);
    // Printable ASCII of at most 900 characters goes out as it is; anything else becomes encoded
    // words.
    if (isPlainAscii(line) && line.size() <= 900) {
        return line.toLatin1();
    }
    // Encoded words of at most 75 characters, folded, never splitting a character.
    QByteArray out;
    QByteArray word;
    const auto flush = [&] {
        if (!word.isEmpty()) {
            if (!out.isEmpty()) {
                out += kCrlf + ' ';
            }
            out += "=?UTF-8?B?" + word.toBase64() + "?=";
            word.clear();
        }
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        QString character(line.at(i));
        // A surrogate pair is kept together; a high surrogate at the very end goes alone.
        if (line.at(i).isHighSurrogate() && i + 1 < line.size()) {
            character += line.at(++i);
        }
        const QByteArray bytes = character.toUtf8();
        // 39 UTF-8 bytes give 52 base64 characters, 64 with "=?UTF-8?B?" and "?=", within 75; with
        // two-byte characters the twentieth one (40 bytes) starts a new word.
        if (word.size() + bytes.size() > 39) {
            flush();
        }
        word += bytes;
    }
    flush();
    return out;
}

QByteArray MailMessageReader::mimeTypeToken(const QString& mimeType) {
    // A type/subtype of token characters only; anything else, such as "text/plain; x=y" or text
    // with a line break, becomes application/octet-stream.
    static const QRegularExpression token(
        QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    return token.match(mimeType).hasMatch() ? mimeType.toLatin1()
                                            : QByteArrayLiteral("application/octet-stream");
}

// Only valid addresses reach From and To; invalid recipients are left out, To is omitted when none
// remain, and each further address is folded onto its own continuation line.
QByteArray MailMessageReader::headerBlock(const MailMessage& message, const QDateTime& date) const {
    QByteArray out;
    out += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + kCrlf;
    const QString sender = message.sender();
    if (MailMessage::isValidAddress(sender)) {
        out += "From: " + sender.toLatin1() + kCrlf;
    }
    QByteArray to;
    for (const QString& recipient : message.toRecipients()) {
        if (MailMessage::isValidAddress(recipient)) {
            to += (to.isEmpty() ? QByteArray() : QByteArray("," + kCrlf + ' ')) +
                  recipient.toLatin1();
        }
    }
    if (!to.isEmpty()) {
        out += "To: " + to + kCrlf;
    }
    out += "Subject: " + encodeHeaderText(message.subject()) + kCrlf;
    // The Message-ID takes the sender's domain, or a fixed domain under .invalid when there is no
    // valid sender.
    const QByteArray domain = MailMessage::isValidAddress(sender)
                                  ? sender.mid(sender.lastIndexOf(u'@') + 1).toLatin1()
                                  : QByteArrayLiteral("papyrant.invalid");
    out += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain +
           '>' + kCrlf;
    out += "MIME-Version: 1.0" + kCrlf;
    out += "Content-Type: multipart/mixed;" + kCrlf + " boundary=\"" + boundary_ + '"' + kCrlf;
    out += kCrlf;
    // A preamble that MIME readers skip.
    out += "This is a multi-part message in MIME format." + kCrlf;
    return out;
}

// ASCII names are quoted in both name and filename; other names get one unfolded encoded-word run
// in name and the RFC 2231 form in filename*.
QByteArray MailMessageReader::attachmentHeaders(const MailAttachment& attachment) {
    const QString name = singleLine(attachment.fileName);
    QByteArray out = "Content-Type: " + mimeTypeToken(attachment.mimeType) + ';' + kCrlf;
    if (isPlainAscii(name)) {
        out += " name=" + quoted(name) + kCrlf;
        out += "Content-Disposition: attachment;" + kCrlf + " filename=" + quoted(name) + kCrlf;
    } else {
        out += " name=\"" + encodeHeaderText(name).replace(kCrlf + ' ', QByteArray()) + '"' + kCrlf;
        out += "Content-Disposition: attachment;" + kCrlf + " filename*=" + extendedValue(name) +
               kCrlf;
    }
    out += "Content-Transfer-Encoding: base64" + kCrlf + kCrlf;
    return out;
}

// Cuts the encoding into lines of 76 characters, each ending in CRLF; only the last may be
// shorter.
void MailMessageReader::appendBase64Lines(const QByteArray& raw) {
    const QByteArray encoded = raw.toBase64();
    for (qsizetype pos = 0; pos < encoded.size(); pos += 76) {
        pending_.append(encoded.constData() + pos, std::min<qsizetype>(76, encoded.size() - pos));
        pending_ += kCrlf;
    }
}

// True once the segment is fully encoded; each call adds at most one chunk, offset_ tracking
// in-memory bytes, file_ the open file. Empty bytes return true at once with nothing added.
bool MailMessageReader::encodeNextChunk(Segment& segment) {
    if (segment.kind == Kind::Base64Bytes) {
        const qint64 length = std::min<qint64>(kChunkBytes, segment.bytes.size() - offset_);
        if (length > 0) {
            appendBase64Lines(QByteArray::fromRawData(segment.bytes.constData() + offset_,
                                                      static_cast<qsizetype>(length)));
            offset_ += length;
        }
        return offset_ >= segment.bytes.size();
    }
    if (!file_) {
        file_ = std::make_unique<QFile>(segment.path);
        if (!file_->open(QIODevice::ReadOnly)) {
            error_ =
                QStringLiteral("The attachment \"%1\" could not be read.").arg(segment.fileName);
            return false;
        }
    }
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    qint64 got = 0;
    // read may return fewer bytes than asked before the end, so it is repeated: a short chunk in
    // mid-file would put padding inside the stream.
    while (got < kChunkBytes) {
        const qint64 n = file_->read(chunk.data() + got, kChunkBytes - got);
        if (n < 0) {
            error_ =
                QStringLiteral("The attachment \"%1\" could not be read.").arg(segment.fileName);
            return false;
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    chunk.truncate(static_cast<qsizetype>(got));
    appendBase64Lines(chunk);
    // A short chunk means end of file; a file of whole chunks ends on a further call that reads 0
    // bytes and adds nothing.
    if (got < kChunkBytes) {
        file_.reset();
        return true;
    }
    return false;
}

// Refills pending_ with the next output that is not empty, skipping segments that produce none;
// pending_ stays empty once all are done. False after an error.
bool MailMessageReader::fill() {
    pending_.clear();
    pendingPos_ = 0;
    while (pending_.isEmpty() && current_ < segments_.size() && error_.isEmpty()) {
        Segment& segment = segments_[current_];
        bool done = true;
        if (segment.kind == Kind::Literal) {
            pending_ = segment.bytes;
        } else {
            done = encodeNextChunk(segment);
        }
        if (done && error_.isEmpty()) {
            // The segment's bytes are dropped once fully out, releasing the body or attachment
            // data.
            segment.bytes = QByteArray();
            ++current_;
            offset_ = 0;
        }
    }
    return error_.isEmpty();
}

// Copies up to size bytes, refilling pending_ whenever it is used up; 0 means the whole mail has
// been read, -1 an error.
qint64 MailMessageReader::read(char* buffer, qint64 size) {
    if (!error_.isEmpty()) {
        return -1;
    }
    qint64 written = 0;
    while (written < size) {
        if (pendingPos_ >= pending_.size() && !fill()) {
            return -1;
        }
        // Still empty after fill: every segment has been sent.
        if (pending_.isEmpty()) {
            break;
        }
        const qint64 n = std::min<qint64>(size - written, pending_.size() - pendingPos_);
        std::memcpy(buffer + written, pending_.constData() + pendingPos_, static_cast<size_t>(n));
        written += n;
        pendingPos_ += n;
    }
    return written;
}

// The whole mail in memory, or empty after any read error, never a part of it.
QByteArray MailMessageReader::readAll() {
    QByteArray out;
    char buffer[16384];
    qint64 n = 0;
    while ((n = read(buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<qsizetype>(n));
    }
    return n < 0 ? QByteArray() : out;
}
