#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <vector>

// A reading of a multipart MIME message good enough to check what the builder wrote: unfolded
// headers (names in lower case), and each part's headers and base64-decoded content.
struct ParsedMail {
    struct Part {
        QMap<QByteArray, QByteArray> headers;
        QByteArray content;
        QByteArray parameter(const QByteArray& header, const QByteArray& name) const;
    };

    QMap<QByteArray, QByteArray> headers;
    std::vector<Part> parts;
    int longestLine = 0;

    static ParsedMail parse(const QByteArray& raw);
    // Decodes RFC 2047 UTF-8 encoded words, as a mail reader would show the header.
    static QString decodeHeader(const QByteArray& value);
};
