#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// The tokens every part of a PDF file is written in, appended to a buffer. A token is set off
// from the one before it by a blank only where PDF needs one (neither side a delimiter), so
// dictionaries and operators come out as compact as the files have always been. Numbers have at
// most three decimals, a thousandth of a point on the page and below anything a viewer shows.
class PdfSyntax {
public:
    PdfSyntax() = delete;

    // A blank, unless out is empty or ends with a delimiter.
    static void separate(QByteArray& out);
    static void integer(QByteArray& out, qint64 value);
    static void number(QByteArray& out, qreal value);
    // A name: "/" and its characters, which the caller keeps to regular ones.
    static void name(QByteArray& out, QByteArrayView name);
    // A literal string, its delimiters and backslashes escaped.
    static void string(QByteArray& out, QByteArrayView text);
};
