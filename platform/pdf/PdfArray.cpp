/*
 * Collects PDF array items as text in one buffer without brackets; bytes() adds the outer pair,
 * and array() brackets each nested one.
 */
#include "platform/pdf/PdfArray.h"

#include "platform/pdf/PdfSyntax.h"

PdfArray& PdfArray::integer(qint64 value) {
    PdfSyntax::integer(items_, value);
    return *this;
}

PdfArray& PdfArray::number(qreal value) {
    PdfSyntax::number(items_, value);
    return *this;
}

PdfArray& PdfArray::reference(int object) {
    // A reference is the object number with generation 0: object 3 is written "3 0 R".
    PdfSyntax::integer(items_, object);
    items_.append(" 0 R", 4);
    return *this;
}

PdfArray& PdfArray::array(const PdfArray& value) {
    // A bracket is a PDF delimiter, so no blank is needed before it: "3[500 278]".
    items_.append('[');
    items_.append(value.items_);
    items_.append(']');
    return *this;
}

QByteArray PdfArray::bytes() const {
    QByteArray out;
    out.reserve(items_.size() + 2);
    out.append('[');
    out.append(items_);
    out.append(']');
    return out;
}
