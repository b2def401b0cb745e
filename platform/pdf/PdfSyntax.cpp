/*
 * Appends PDF tokens to a byte buffer: separate puts a blank between tokens only when the last
 * byte is not a delimiter, integer and number write plain decimal digits, and name and string
 * start with their own delimiter so need no blank before them.
 */
#include "platform/pdf/PdfSyntax.h"

#include <cmath>

namespace {
// Delimiters end the token before them; anything else needs a blank.
bool isDelimiter(char c) {
    return c == ' ' || c == '\n' || c == '[' || c == ']' || c == '(' || c == ')' || c == '<' ||
           c == '>';
}

// Writes digits backwards so they end at end and returns the first digit; 24 bytes hold any 64-bit
// magnitude and a sign.
char* writeUnsigned(char* end, unsigned long long value) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}
} // namespace

void PdfSyntax::separate(QByteArray& out) {
    if (!out.isEmpty() && !isDelimiter(out.back())) {
        out.append(' ');
    }
}

void PdfSyntax::integer(QByteArray& out, qint64 value) {
    separate(out);
    char buffer[24];
    char* end = buffer + sizeof buffer;
    const bool negative = value < 0;
    char* begin = writeUnsigned(end, negative ? static_cast<unsigned long long>(-value)
                                              : static_cast<unsigned long long>(value));
    if (negative) {
        *--begin = '-';
    }
    out.append(begin, end - begin);
}

void PdfSyntax::number(QByteArray& out, qreal value) {
    // The value is rounded to thousandths first, so 2.0004 prints as "2" and 1.25 as "1.25", with
    // trailing zeros of the fraction dropped.
    const auto thousandths = static_cast<long long>(std::llround(value * 1000));
    if (thousandths % 1000 == 0) {
        integer(out, thousandths / 1000);
        return;
    }
    separate(out);
    const bool negative = thousandths < 0;
    const unsigned long long magnitude = negative ? static_cast<unsigned long long>(-thousandths)
                                                  : static_cast<unsigned long long>(thousandths);
    char buffer[32];
    char* end = buffer + sizeof buffer;
    unsigned long long fraction = magnitude % 1000;
    int digits = 3;
    // fraction is not zero here, so the loop ends; for -0.5 it leaves 5 with one digit and the
    // result is "-0.5".
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    char* begin = end;
    for (int i = 0; i < digits; ++i) {
        *--begin = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    *--begin = '.';
    begin = writeUnsigned(begin, magnitude / 1000);
    if (negative) {
        *--begin = '-';
    }
    out.append(begin, end - begin);
}

void PdfSyntax::name(QByteArray& out, QByteArrayView name) {
    out.append('/');
    out.append(name);
}

void PdfSyntax::string(QByteArray& out, QByteArrayView text) {
    out.append('(');
    for (const char c : text) {
        switch (c) {
        case '(':
        case ')':
        case '\\':
            out.append('\\');
            out.append(c);
            break;
        case '\r': // a bare carriage return would be read as a line feed
            out.append("\\r", 2);
            break;
        default:
            out.append(c);
        }
    }
    out.append(')');
}
