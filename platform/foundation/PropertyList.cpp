#include "platform/foundation/PropertyList.h"

#include "platform/foundation/FileManager.h"

#include <QDateTime>
#include <cstdlib>
#include <limits>
#include <plist/plist.h>

namespace {
constexpr int kMaxDepth = 256;
constexpr qint64 kAppleEpoch = 978307200;

struct PlistHolder {
    plist_t node = nullptr;
    ~PlistHolder() {
        if (node != nullptr) {
            plist_free(node);
        }
    }
};

std::optional<QVariant> toVariant(plist_t node, int depth) {
    if (node == nullptr || depth > kMaxDepth) {
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // libplist keeps negative integers as their two's complement.
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        char* value = nullptr;
        plist_get_string_val(node, &value);
        QString text = QString::fromUtf8(value != nullptr ? value : "");
        std::free(value);
        return QVariant(text);
    }
    case PLIST_DATA: {
        char* value = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &value, &length);
        QByteArray data(value, static_cast<qsizetype>(length));
        std::free(value);
        return QVariant(data);
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t micro = 0;
        plist_get_date_val(node, &seconds, &micro);
        return QVariant(
            QDateTime::fromMSecsSinceEpoch((kAppleEpoch + seconds) * 1000 + micro / 1000, Qt::UTC));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return QVariant::fromValue(PlistUid{value});
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i) {
            auto item = toVariant(plist_array_get_item(node, i), depth + 1);
            if (!item) {
                return std::nullopt;
            }
            list.append(*item);
        }
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        while (iter != nullptr) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (key == nullptr) {
                break;
            }
            const QString name = QString::fromUtf8(key);
            std::free(key);
            auto item = toVariant(value, depth + 1);
            if (!item) {
                std::free(iter);
                return std::nullopt;
            }
            map.insert(name, *item);
        }
        std::free(iter);
        // The XML form spells an archive reference as a one-key dictionary.
        if (map.size() == 1 && map.contains(QStringLiteral("CF$UID"))) {
            bool ok = false;
            const qint64 uid = map.value(QStringLiteral("CF$UID")).toLongLong(&ok);
            if (ok && uid >= 0) {
                return QVariant::fromValue(PlistUid{static_cast<quint64>(uid)});
            }
        }
        return QVariant(map);
    }
    default:
        return std::nullopt;
    }
}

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
        return plist_new_string(value.toString().toUtf8().constData());
    }
}
} // namespace

std::optional<QVariant> PropertyList::fromData(const QByteArray& data) {
    if (data.isEmpty() || data.size() > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    PlistHolder holder;
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &holder.node);
    if (holder.node == nullptr) {
        return std::nullopt;
    }
    return toVariant(holder.node, 0);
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
