#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

class PdfArray;

// A PDF dictionary built entry by entry, in the order the entries are added, written as the
// writer writes every dictionary: a blank only where PDF needs one ("/Type/Page/Parent 2 0 R",
// "/Group<</S/Transparency>>"). Keys are names without their slash.
class PdfDictionary {
public:
    PdfDictionary& name(QByteArrayView key, QByteArrayView value);
    PdfDictionary& integer(QByteArrayView key, qint64 value);
    PdfDictionary& number(QByteArrayView key, qreal value);
    PdfDictionary& boolean(QByteArrayView key, bool value);
    PdfDictionary& reference(QByteArrayView key, int object);
    // A literal string, escaped.
    PdfDictionary& string(QByteArrayView key, QByteArrayView text);
    PdfDictionary& array(QByteArrayView key, const PdfArray& value);
    // The same after a blank, as font widths have always been written ("/W [3[500]]").
    PdfDictionary& spacedArray(QByteArrayView key, const PdfArray& value);
    PdfDictionary& dictionary(QByteArrayView key, const PdfDictionary& value);
    // The other dictionary's entries, after these.
    PdfDictionary& entriesOf(const PdfDictionary& other);

    bool isEmpty() const { return entries_.isEmpty(); }
    // The dictionary with its delimiters.
    QByteArray bytes() const;

private:
    PdfDictionary& key(QByteArrayView key);

    QByteArray entries_;
};
