/*
 * Converts between QVariant trees and property-list bytes. Reading checks the size and hands the
 * bytes to PropertyListReader. Writing builds a libplist node tree with fromVariant() and
 * serialises it as binary or XML.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListReader.h"

#include <QDateTime>
#include <cstdlib>
#include <limits>
#include <plist/plist.h>

namespace {
// Unix seconds at the 2001 reference point that property-list dates count from.
constexpr qint64 kAppleEpoch = 978307200;

// Owns only the root node: children appended to arrays and dictionaries belong to their container
// and are freed with it.
struct PlistHolder {
    plist_t node = nullptr;
    ~PlistHolder() {
        if (node != nullptr) {
            plist_free(node);
        }
    }
};

// Returns a newly allocated node, owned by the caller or by the container it is added to. PlistUid
// is tested before the type switch because, as a custom type, it would otherwise fall through to
// the string default.
plist_t fromVariant(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<PlistUid>()) {
        return plist_new_uid(value.value<PlistUid>().value);
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        return plist_new_data(data.constData(), static_cast<uint64_t>(data.size()));
    }
    case QMetaType::QDateTime: {
        // Milliseconds since 2001 are split into whole seconds and a remainder in microseconds,
        // the two fields libplist's date node takes.
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - kAppleEpoch * 1000;
        return plist_new_date(static_cast<int32_t>(ms / 1000),
                              static_cast<int32_t>(ms % 1000) * 1000);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList()) {
            plist_array_append_item(array, fromVariant(item));
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            plist_dict_set_item(dict, it.key().toUtf8().constData(), fromVariant(it.value()));
        }
        return dict;
    }
    default:
        // QString and every other unlisted type, including an invalid QVariant, are written as
        // their toString() text.
        return plist_new_string(value.toString().toUtf8().constData());
    }
}
} // namespace

std::optional<QVariant> PropertyList::fromData(const QByteArray& data) {
    // Empty input is rejected outright, and the upper bound keeps the size within the signed
    // 32-bit range.
    if (data.isEmpty() || data.size() > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return PropertyListReader::read(data);
}

std::optional<QVariant> PropertyList::readFile(const QString& path) {
    const auto data = FileManager::readFile(path);
    if (!data) {
        return std::nullopt;
    }
    return fromData(*data);
}

QByteArray PropertyList::toBinary(const QVariant& root) {
    PlistHolder holder{fromVariant(root)};
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(holder.node, &bytes, &length);
    QByteArray result(bytes, static_cast<qsizetype>(length));
    // plist_to_bin and plist_to_xml allocate the buffer with malloc, so it is freed with std::free
    // once QByteArray holds its own copy.
    std::free(bytes);
    return result;
}

QByteArray PropertyList::toXml(const QVariant& root) {
    PlistHolder holder{fromVariant(root)};
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_xml(holder.node, &bytes, &length);
    QByteArray result(bytes, static_cast<qsizetype>(length));
    std::free(bytes);
    return result;
}
