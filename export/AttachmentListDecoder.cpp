/*
 * Decodes a stored attachment list, a typedstream archive holding one collection of strings, into
 * the list of GUID strings. The anonymous Archive reader walks the bytes once: header, a shared
 * "@" type string, then one object, recursing into collection items. Shared strings and objects
 * are kept in two tables, and later back-references index into them as value + 110. decode() then
 * accepts the result only if the root is a list whose every item is a string.
 */
#include "export/AttachmentListDecoder.h"

#include <QVariant>
#include <QtEndian>

namespace {

// A reader for the part of the typedstream format that attachment lists use: collections of
// strings. It stands in until the platform's general typedstream reader is in place.
class Archive {
public:
    // Holds a reference, not a copy, so the byte array must outlive the reader; decodeArchive uses
    // it only within one expression.
    explicit Archive(const QByteArray& data) : data_(data) {}

    // The whole buffer must be consumed: trailing bytes after the root object make the archive
    // unreadable.
    std::optional<QVariant> root() {
        if (!header()) {
            return std::nullopt;
        }
        const std::optional<QString> type = sharedString();
        if (!type || *type != QStringLiteral("@")) {
            return std::nullopt;
        }
        std::optional<QVariant> value = object();
        if (!value || pos_ != data_.size()) {
            return std::nullopt;
        }
        return value;
    }

private:
    bool byte(qint8& out) {
        if (pos_ >= data_.size()) {
            return false;
        }
        out = static_cast<qint8>(data_.at(pos_++));
        return true;
    }

    // A head of -127 or -126 is followed by a 2- or 4-byte integer, and -121 by an 8-byte one, in
    // the byte order chosen by header(). Other heads down to -110 are the value itself, and heads
    // of -111 or below are rejected. For example, a head of 5 yields 5, while a head of -110
    // yields -110, which callers turn into table index 0.
    bool integerFrom(qint8 head, qint64& out) {
        if (head == -127 || head == -126) {
            const int size = head == -127 ? 2 : 4;
            if (pos_ + size > data_.size()) {
                return false;
            }
            const auto* p = reinterpret_cast<const uchar*>(data_.constData() + pos_);
            pos_ += size;
            if (size == 2) {
                out = bigEndian_ ? qFromBigEndian<qint16>(p) : qFromLittleEndian<qint16>(p);
            } else {
                out = bigEndian_ ? qFromBigEndian<qint32>(p) : qFromLittleEndian<qint32>(p);
            }
            return true;
        }
        if (head == -121) {
            if (pos_ + 8 > data_.size()) {
                return false;
            }
            const auto* p = reinterpret_cast<const uchar*>(data_.constData() + pos_);
            pos_ += 8;
            out = bigEndian_ ? qFromBigEndian<qint64>(p) : qFromLittleEndian<qint64>(p);
            return true;
        }
        if (head <= -111) {
            return false;
        }
        out = head;
        return true;
    }

    bool integer(qint64& out) {
        qint8 head = 0;
        return byte(head) && integerFrom(head, out);
    }

    // The length uses the same integer encoding, and a negative length or one running past the end
    // fails before any bytes are taken.
    std::optional<QByteArray> unsharedBytes(qint8 head) {
        qint64 length = 0;
        if (!integerFrom(head, length) || length < 0 || pos_ + length > data_.size()) {
            return std::nullopt;
        }
        QByteArray bytes = data_.mid(pos_, length);
        pos_ += length;
        return bytes;
    }

    // Expects version 4, an 11-byte signature and then a system-version integer that is read but
    // ignored. "typedstream" switches multi-byte integers to big-endian; "streamtyped" keeps them
    // little-endian.
    bool header() {
        qint8 version = 0;
        qint8 length = 0;
        if (!byte(version) || version != 4 || !byte(length) || length != 11 ||
            pos_ + 11 > data_.size()) {
            return false;
        }
        const QByteArray signature = data_.mid(pos_, 11);
        pos_ += 11;
        if (signature == "typedstream") {
            bigEndian_ = true;
        } else if (signature != "streamtyped") {
            return false;
        }
        qint64 systemVersion = 0;
        return integer(systemVersion);
    }

    // A head of -124 brings a new string, which is appended to strings_ so that later references
    // can reuse it. -123 is refused here, and any other head is a reference: for example, -109
    // gives index 1, the second string seen.
    std::optional<QString> sharedString() {
        qint8 head = 0;
        if (!byte(head)) {
            return std::nullopt;
        }
        if (head == -124) {
            qint8 lengthHead = 0;
            if (!byte(lengthHead)) {
                return std::nullopt;
            }
            const std::optional<QByteArray> bytes = unsharedBytes(lengthHead);
            if (!bytes) {
                return std::nullopt;
            }
            strings_.append(QString::fromUtf8(*bytes));
            return strings_.last();
        }
        qint64 reference = 0;
        if (head == -123 || !integerFrom(head, reference)) {
            return std::nullopt;
        }
        const qint64 index = reference + 110;
        if (index < 0 || index >= strings_.size()) {
            return std::nullopt;
        }
        return strings_.at(index);
    }

    // The class chain's most-derived name that the reader knows how to read.
    std::optional<QString> classChain() {
        // Each new class is also appended to objects_, so class and object references share one
        // numbering. Because known is set only while still empty, an unknown subclass followed by
        // NSMutableArray yields "collection".
        QString known;
        for (;;) {
            qint8 head = 0;
            if (!byte(head)) {
                return std::nullopt;
            }
            if (head == -123) {
                break;
            }
            if (head != -124) {
                qint64 reference = 0;
                if (!integerFrom(head, reference)) {
                    return std::nullopt;
                }
                const qint64 index = reference + 110;
                if (index < 0 || index >= objects_.size()) {
                    return std::nullopt;
                }
                // A referenced class ends the chain; its stored kind is used only if no new class
                // in this chain was recognised.
                if (known.isEmpty()) {
                    known = objects_.at(index).toString();
                }
                break;
            }
            const std::optional<QString> name = sharedString();
            qint64 version = 0;
            if (!name || !integer(version)) {
                return std::nullopt;
            }
            objects_.append(QVariant(kind(*name)));
            if (known.isEmpty()) {
                known = kind(*name);
            }
        }
        return known;
    }

    static QString kind(const QString& className) {
        if (className == QStringLiteral("NSString") ||
            className == QStringLiteral("NSMutableString")) {
            return QStringLiteral("string");
        }
        if (className == QStringLiteral("NSArray") ||
            className == QStringLiteral("NSMutableArray") || className == QStringLiteral("NSSet") ||
            className == QStringLiteral("NSMutableSet")) {
            return QStringLiteral("collection");
        }
        return {};
    }

    std::optional<QVariant> object() {
        // Nesting deeper than 32 objects fails the decode, which bounds recursion on crafted
        // input.
        if (++depth_ > 32) {
            return std::nullopt;
        }
        qint8 head = 0;
        if (!byte(head)) {
            return std::nullopt;
        }
        if (head == -123) {
            --depth_;
            return QVariant();
        }
        if (head != -124) {
            qint64 reference = 0;
            if (!integerFrom(head, reference)) {
                return std::nullopt;
            }
            // A reference may point at an object still being read; it then returns that object's
            // empty placeholder.
            const qint64 index = reference + 110;
            if (index < 0 || index >= objects_.size()) {
                return std::nullopt;
            }
            --depth_;
            return objects_.at(index);
        }
        // The slot is reserved before the class chain is read, so an object takes a lower number
        // than the classes that follow it.
        const qsizetype slot = objects_.size();
        objects_.append(QVariant());
        const std::optional<QString> kindName = classChain();
        if (!kindName) {
            return std::nullopt;
        }
        QVariant value;
        // A string body is a "+" type followed by a length-prefixed UTF-8 byte run.
        if (*kindName == QStringLiteral("string")) {
            const std::optional<QString> type = sharedString();
            qint8 lengthHead = 0;
            if (!type || *type != QStringLiteral("+") || !byte(lengthHead)) {
                return std::nullopt;
            }
            const std::optional<QByteArray> bytes = unsharedBytes(lengthHead);
            if (!bytes) {
                return std::nullopt;
            }
            value = QString::fromUtf8(*bytes);
        } else if (*kindName == QStringLiteral("collection")) {
            // A collection body is an "i" or "I" count followed by that many "@"-typed objects,
            // each of which may itself be a collection.
            const std::optional<QString> type = sharedString();
            qint64 count = 0;
            if (!type || (*type != QStringLiteral("i") && *type != QStringLiteral("I")) ||
                !integer(count) || count < 0) {
                return std::nullopt;
            }
            QVariantList items;
            for (qint64 i = 0; i < count; ++i) {
                const std::optional<QString> itemType = sharedString();
                if (!itemType || *itemType != QStringLiteral("@")) {
                    return std::nullopt;
                }
                std::optional<QVariant> item = object();
                if (!item) {
                    return std::nullopt;
                }
                items.append(*item);
            }
            value = items;
        } else {
            return std::nullopt;
        }
        // Every object must close with an end byte of -122; only then is the reserved slot filled.
        qint8 end = 0;
        if (!byte(end) || end != -122) {
            return std::nullopt;
        }
        objects_[slot] = value;
        --depth_;
        return value;
    }

    const QByteArray& data_;
    qsizetype pos_ = 0;
    bool bigEndian_ = false;
    int depth_ = 0;
    // Strings in order of first appearance, indexed by reference + 110.
    QStringList strings_;
    // Classes (as their kind) and objects in order of first appearance, indexed the same way.
    QVariantList objects_;
};

// The one place that reads the archive format; swapped for the platform's reader when it lands.
std::optional<QVariant> decodeArchive(const QByteArray& data) {
    return Archive(data).root();
}

} // namespace

AttachmentListDecoder::Result AttachmentListDecoder::decode(const QByteArray& blob) {
    Result result;
    // An empty blob means no attachments: an empty result with no error.
    if (blob.isEmpty()) {
        return result;
    }
    const std::optional<QVariant> object = decodeArchive(blob);
    if (!object) {
        result.error = QStringLiteral(
            "NSArchiverArchiveInconsistency: the attachment list is not a readable archive");
        return result;
    }
    // A readable archive whose root is not a list gives an empty result without an error.
    if (object->typeId() != QMetaType::QVariantList) {
        return result;
    }
    QStringList guids;
    for (const QVariant& item : object->toList()) {
        // One non-string item, such as a nested list, discards the whole list.
        if (item.typeId() != QMetaType::QString) {
            return result;
        }
        guids.append(item.toString());
    }
    result.guids = guids;
    return result;
}
