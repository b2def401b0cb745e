/*
 * Builds one PDF dictionary as raw bytes. Each typed method writes its key as a name, then its
 * value, leaving PdfSyntax to decide whether a blank goes between, and returns the dictionary so
 * entries chain. The entries are kept without delimiters, which bytes() adds, so one dictionary
 * can be nested in another or merged into it.
 */
#include "platform/pdf/PdfDictionary.h"

#include "platform/pdf/PdfArray.h"
#include "platform/pdf/PdfSyntax.h"

PdfDictionary& PdfDictionary::key(QByteArrayView key) {
    PdfSyntax::name(entries_, key);
    return *this;
}

PdfDictionary& PdfDictionary::name(QByteArrayView key, QByteArrayView value) {
    this->key(key);
    PdfSyntax::name(entries_, value);
    return *this;
}

PdfDictionary& PdfDictionary::integer(QByteArrayView key, qint64 value) {
    this->key(key);
    PdfSyntax::integer(entries_, value);
    return *this;
}

PdfDictionary& PdfDictionary::number(QByteArrayView key, qreal value) {
    this->key(key);
    PdfSyntax::number(entries_, value);
    return *this;
}

PdfDictionary& PdfDictionary::boolean(QByteArrayView key, bool value) {
    this->key(key);
    PdfSyntax::separate(entries_);
    entries_.append(value ? "true" : "false");
    return *this;
}

PdfDictionary& PdfDictionary::reference(QByteArrayView key, int object) {
    this->key(key);
    PdfSyntax::integer(entries_, object);
    // Generation 0 is always written: reference("Parent", 2) gives "/Parent 2 0 R".
    entries_.append(" 0 R", 4);
    return *this;
}

PdfDictionary& PdfDictionary::string(QByteArrayView key, QByteArrayView text) {
    this->key(key);
    PdfSyntax::string(entries_, text);
    return *this;
}

PdfDictionary& PdfDictionary::array(QByteArrayView key, const PdfArray& value) {
    this->key(key);
    entries_.append(value.bytes());
    return *this;
}

PdfDictionary& PdfDictionary::spacedArray(QByteArrayView key, const PdfArray& value) {
    this->key(key);
    entries_.append(' ');
    entries_.append(value.bytes());
    return *this;
}

PdfDictionary& PdfDictionary::dictionary(QByteArrayView key, const PdfDictionary& value) {
    this->key(key);
    // Nested with no blank before "<<", so a key and its value read "/Group<</S/Transparency>>".
    entries_.append("<<", 2);
    entries_.append(value.entries_);
    entries_.append(">>", 2);
    return *this;
}

PdfDictionary& PdfDictionary::entriesOf(const PdfDictionary& other) {
    // Only the bare entries are appended, so the other dictionary's delimiters never appear inside
    // this one.
    entries_.append(other.entries_);
    return *this;
}

QByteArray PdfDictionary::bytes() const {
    QByteArray out;
    // Four bytes more than the entries, for "<<" and ">>".
    out.reserve(entries_.size() + 4);
    out.append("<<", 2);
    out.append(entries_);
    out.append(">>", 2);
    return out;
}
