#pragma once

#include <QByteArray>
#include <QtGlobal>

// A PDF array built item by item, written as the writer writes every array: "[0 0 612 792]",
// "[3 0 R 5 0 R]", "[3[500 278]9[556]]".
class PdfArray {
public:
    PdfArray& integer(qint64 value);
    PdfArray& number(qreal value);
    PdfArray& reference(int object);
    PdfArray& array(const PdfArray& value);

    bool isEmpty() const { return items_.isEmpty(); }
    // The array with its brackets.
    QByteArray bytes() const;
    void reserve(qsizetype bytes) { items_.reserve(bytes); }

private:
    QByteArray items_;
};
