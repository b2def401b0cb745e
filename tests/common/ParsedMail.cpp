/*
 * Reads a raw MIME message back into headers and parts. parse() splits the text at the first blank
 * line, reads the top headers through parseHeaders, takes the quoted boundary from content-type,
 * and then walks the body line by line. Lines between boundary markers are collected and turned
 * into a Part by the finish lambda. decodeHeader() and Part::parameter() then read encoded header
 * words and header parameters.
 */
#include "tests/common/ParsedMail.h"

#include <QList>
#include <QRegularExpression>

namespace {
QMap<QByteArray, QByteArray> parseHeaders(const QByteArray& block) {
    QMap<QByteArray, QByteArray> headers;
    QByteArray name;
    // A line starting with a blank or tab is a folded continuation; it is appended to the previous
    // header as it stands, leading whitespace included. A repeated header name keeps only its last
    // value.
    for (const QByteArray& line : block.split('\n')) {
        const QByteArray trimmedEnd = line.endsWith('\r') ? line.chopped(1) : line;
        if (trimmedEnd.isEmpty()) {
            continue;
        }
        if ((trimmedEnd.startsWith(' ') || trimmedEnd.startsWith('\t')) && !name.isEmpty()) {
            headers[name] += trimmedEnd;
            continue;
        }
        const qsizetype colon = trimmedEnd.indexOf(':');
        name = trimmedEnd.left(colon).toLower();
        headers[name] = trimmedEnd.mid(colon + 1).trimmed();
    }
    return headers;
}
} // namespace

QByteArray ParsedMail::Part::parameter(const QByteArray& header, const QByteArray& name) const {
    const QByteArray value = headers.value(header);
    // The quoted form is tried first and its backslash escapes are undone. The leading \b stops
    // "name" from matching inside "filename".
    const QRegularExpression quoted(
        QString::fromLatin1("\\b" + name + "=\"((?:[^\"\\\\]|\\\\.)*)\""));
    const auto match = quoted.match(QString::fromLatin1(value));
    if (match.hasMatch()) {
        QString text = match.captured(1);
        text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        return text.toLatin1();
    }
    // Otherwise the RFC 2231 form name*=UTF-8''... is percent-decoded; the result is empty when
    // neither form is present.
    const QRegularExpression extended(QString::fromLatin1("\\b" + name + "\\*=UTF-8''([^;\\s]*)"));
    const auto ext = extended.match(QString::fromLatin1(value));
    return ext.hasMatch() ? QByteArray::fromPercentEncoding(ext.captured(1).toLatin1())
                          : QByteArray();
}

ParsedMail ParsedMail::parse(const QByteArray& raw) {
    ParsedMail mail;
    // longestLine counts each line with its trailing \r, so the figure is the raw line length.
    for (const QByteArray& line : raw.split('\n')) {
        mail.longestLine = std::max(mail.longestLine, static_cast<int>(line.size()));
    }
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    mail.headers = parseHeaders(raw.left(headerEnd));
    const QRegularExpression boundaryParam(QStringLiteral("boundary=\"([^\"]+)\""));
    const QByteArray boundary =
        boundaryParam.match(QString::fromLatin1(mail.headers.value("content-type")))
            .captured(1)
            .toLatin1();
    // Only a quoted boundary is found, so a message without one comes back with headers and no
    // parts.
    if (boundary.isEmpty()) {
        return mail;
    }
    const QByteArray body = raw.mid(headerEnd + 4);
    const QList<QByteArray> pieces = body.split('\n');
    QByteArray current;
    bool inPart = false;
    // Text collected before the first boundary, or after the closing one, is dropped because
    // inPart is false there. A part's content is base64-decoded from whatever follows its own
    // blank line.
    const auto finish = [&] {
        if (inPart) {
            const qsizetype end = current.indexOf("\r\n\r\n");
            Part part;
            part.headers = parseHeaders(current.left(end));
            part.content = QByteArray::fromBase64(current.mid(end + 4));
            mail.parts.push_back(part);
        }
        current.clear();
    };
    for (const QByteArray& piece : pieces) {
        const QByteArray line = piece.endsWith('\r') ? piece.chopped(1) : piece;
        if (line == "--" + boundary || line == "--" + boundary + "--") {
            finish();
            // The closing marker "--boundary--" ends the last part and collects nothing further.
            inPart = line == "--" + boundary;
            continue;
        }
        if (inPart) {
            current += line + "\r\n";
        }
    }
    return mail;
}

// Example: "=?UTF-8?B?QQ==?= =?UTF-8?B?Qg==?=" gives "AB". Text between two encoded words is kept
// only when it is not all whitespace, so the blank between them is dropped. A value with no
// encoded word is returned as Latin-1 text.
QString ParsedMail::decodeHeader(const QByteArray& value) {
    const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?="));
    QByteArray out;
    qsizetype pos = 0;
    const QString text = QString::fromLatin1(value);
    auto it = word.globalMatch(text);
    if (!it.hasNext()) {
        return text;
    }
    while (it.hasNext()) {
        const auto match = it.next();
        const QString between = text.mid(pos, match.capturedStart() - pos);
        if (!between.trimmed().isEmpty()) {
            out += between.toUtf8();
        }
        out += QByteArray::fromBase64(match.captured(1).toLatin1());
        pos = match.capturedEnd();
    }
    out += text.mid(pos).toUtf8();
    return QString::fromUtf8(out);
}
