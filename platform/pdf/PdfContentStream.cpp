/*
 * Builds a page's content stream as PDF text in one growing buffer. Numbers go through PdfSyntax,
 * operators get a blank only where needed, glyph codes become escaped literal strings written in
 * place, and text strings become UTF-16 hexadecimal. take() hands the buffer over and leaves a new
 * one of the same capacity.
 */
#include "platform/pdf/PdfContentStream.h"

#include "platform/pdf/PdfSyntax.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <utility>

void PdfContentStream::separate() {
    PdfSyntax::separate(bytes_);
}

PdfContentStream& PdfContentStream::integer(qint64 value) {
    PdfSyntax::integer(bytes_, value);
    return *this;
}

PdfContentStream& PdfContentStream::number(qreal value) {
    PdfSyntax::number(bytes_, value);
    return *this;
}

PdfContentStream& PdfContentStream::op(const char* text) {
    // Names start with '/', itself a delimiter, so only other operators go through
    // PdfSyntax::separate first.
    if (text[0] != '/') {
        separate();
    }
    bytes_.append(text);
    return *this;
}

PdfContentStream& PdfContentStream::raw(const QByteArray& bytes) {
    bytes_.append(bytes);
    return *this;
}

PdfContentStream& PdfContentStream::raw(char c) {
    bytes_.append(c);
    return *this;
}

PdfContentStream& PdfContentStream::codes(const unsigned short* values, std::size_t count) {
    // Written in place: every code takes at most four bytes once escaped, and a page holds
    // thousands of them.
    const qsizetype start = bytes_.size();
    // Worst case is both bytes of every code escaped, plus the parentheses: three codes need 14
    // bytes.
    const auto most = static_cast<qsizetype>(count) * 4 + 2;
    // Grows at least twofold, so repeated calls append in amortized constant time.
    if (bytes_.capacity() - start < most) {
        bytes_.reserve(std::max(start + most, bytes_.capacity() * 2));
    }
    // Sized to the worst case and filled through a raw pointer, then cut back below.
    bytes_.resize(start + most);
    char* out = bytes_.data() + start;
    *out++ = '(';
    for (std::size_t i = 0; i < count; ++i) {
        for (const char byte :
             {static_cast<char>(values[i] >> 8), static_cast<char>(values[i] & 0xFF)}) {
            switch (byte) {
            case '(':
            case ')':
            case '\\':
                *out++ = '\\';
                *out++ = byte;
                break;
            case '\r': // a bare carriage return would be read as a line feed
                *out++ = '\\';
                *out++ = 'r';
                break;
            default:
                *out++ = byte;
            }
        }
    }
    *out++ = ')';
    // Cuts the buffer back to the bytes actually written.
    bytes_.resize(out - bytes_.constData());
    return *this;
}

PdfContentStream& PdfContentStream::textString(const QString& text) {
    static const char kHex[] = "0123456789ABCDEF";
    bytes_.append("<FEFF", 5);
    for (const QChar c : text) {
        // Every UTF-16 unit, surrogates included, becomes four hex digits, so a character outside
        // the basic plane comes out as its surrogate pair.
        const char16_t unit = c.unicode();
        const char digits[4] = {kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF],
                                kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
        bytes_.append(digits, 4);
    }
    bytes_.append('>');
    return *this;
}

QByteArray PdfContentStream::take() {
    QByteArray next;
    next.reserve(bytes_.size());
    // The next page starts with room for as many bytes as this one used.
    return std::exchange(bytes_, std::move(next));
}
