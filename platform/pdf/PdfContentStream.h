#pragma once

#include <QByteArray>
#include <QtGlobal>

// The operators of one page being drawn, as text. Numbers are written with at most three
// decimals, which is a thousandth of a point on the page and below anything a viewer shows.
class PdfContentStream {
public:
    PdfContentStream& number(qreal value);
    PdfContentStream& integer(qint64 value);
    // An operator or name, written after a blank when it follows a number.
    PdfContentStream& op(const char* text);
    PdfContentStream& raw(const QByteArray& bytes);
    PdfContentStream& raw(char c);
    // A string of two-byte codes, as a literal string with the delimiters escaped.
    PdfContentStream& codes(const unsigned short* values, std::size_t count);
    // A text string in UTF-16 (big-endian, with its byte order mark), as a hexadecimal string.
    PdfContentStream& textString(const QString& text);

    const QByteArray& bytes() const { return bytes_; }
    bool isEmpty() const { return bytes_.isEmpty(); }
    // Empties the stream and keeps its buffer.
    void clear() { bytes_.resize(0); }
    // The bytes written; the next ones start in a buffer the size of these.
    QByteArray take();

private:
    void separate();

    QByteArray bytes_;
};
