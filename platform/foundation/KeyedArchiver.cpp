/*
 * Builds and reads NSKeyedArchiver archives as QVariant trees converted to and from binary
 * property lists by PropertyList. An archive is a map whose $objects list holds every object, with
 * slot 0 the "$null" placeholder. Objects refer to one another through PlistUid indexes into that
 * list, and $top.root names the root. The helpers turn such references into a class name or a
 * string and bounds-check every index against the list, so a damaged archive gives nullopt rather
 * than a read past its end.
 */
#include "platform/foundation/KeyedArchiver.h"

#include "platform/foundation/PropertyList.h"

#include <QVariantList>
#include <QVariantMap>

namespace {
const QString kObjects = QStringLiteral("$objects");
const QString kClass = QStringLiteral("$class");

QVariant uid(quint64 value) {
    return QVariant::fromValue(PlistUid{value});
}

// Only a PlistUid counts as a reference; a plain integer in its place gives nullopt.
std::optional<quint64> asUid(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<PlistUid>()) {
        return std::nullopt;
    }
    return value.value<PlistUid>().value;
}

// Follows $class to its description object and reads $classname; a missing or out-of-range
// reference gives an empty name, which no caller accepts.
QString className(const QVariantList& objects, const QVariantMap& object) {
    const auto ref = asUid(object.value(kClass));
    if (!ref || *ref >= static_cast<quint64>(objects.size())) {
        return {};
    }
    return objects.at(static_cast<qsizetype>(*ref))
        .toMap()
        .value(QStringLiteral("$classname"))
        .toString();
}

// A string is stored inline, or as an NSMutableString object holding "NS.string".
std::optional<QString> stringAt(const QVariantList& objects, const QVariant& reference) {
    const auto ref = asUid(reference);
    // Reference 0 is the $null placeholder, so a nil key or value is refused.
    if (!ref || *ref == 0 || *ref >= static_cast<quint64>(objects.size())) {
        return std::nullopt;
    }
    const QVariant& object = objects.at(static_cast<qsizetype>(*ref));
    if (object.typeId() == QMetaType::QString) {
        return object.toString();
    }
    if (object.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap map = object.toMap();
    const QString name = className(objects, map);
    if (name != QStringLiteral("NSMutableString") && name != QStringLiteral("NSString")) {
        return std::nullopt;
    }
    const QVariant text = map.value(QStringLiteral("NS.string"));
    if (text.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return text.toString();
}
} // namespace

QByteArray KeyedArchiver::archiveStringDictionary(const QMap<QString, QString>& dictionary) {
    QVariantList objects{QStringLiteral("$null")};
    QVariantList keyRefs;
    QVariantList valueRefs;
    const quint64 count = static_cast<quint64>(dictionary.size());
    // Slot 1 is the dictionary, then the keys, then the values, then the class description.
    objects.append(QVariant());
    quint64 next = 2;
    // This loop and the next walk the QMap in the same key order, so the key and value at position
    // i of NS.keys and NS.objects belong together.
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        objects.append(it.key());
        keyRefs.append(uid(next++));
    }
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        objects.append(it.value());
        valueRefs.append(uid(next++));
    }
    // With two entries the slots are 0 $null, 1 the dictionary, 2–3 keys, 4–5 values, so the class
    // description lands at 2 + 2 × 2 = 6, the slot appended next.
    const quint64 classRef = 2 + 2 * count;
    objects.append(
        QVariantMap{{QStringLiteral("$classname"), QStringLiteral("NSMutableDictionary")},
                    {QStringLiteral("$classes"),
                     QVariantList{QStringLiteral("NSMutableDictionary"),
                                  QStringLiteral("NSDictionary"), QStringLiteral("NSObject")}}});
    // Filled in only now, once the key, value and class references are known.
    objects[1] = QVariantMap{{QStringLiteral("NS.keys"), keyRefs},
                             {QStringLiteral("NS.objects"), valueRefs},
                             {kClass, uid(classRef)}};
    const QVariantMap root{{QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
                           {QStringLiteral("$version"), QVariant(qint64(100000))},
                           {QStringLiteral("$top"), QVariantMap{{QStringLiteral("root"), uid(1)}}},
                           {kObjects, objects}};
    return PropertyList::toBinary(root);
}

QByteArray KeyedArchiver::archiveNil() {
    const QVariantMap root{{QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
                           {QStringLiteral("$version"), QVariant(qint64(100000))},
                           {QStringLiteral("$top"), QVariantMap{{QStringLiteral("root"), uid(0)}}},
                           {kObjects, QVariantList{QStringLiteral("$null")}}};
    return PropertyList::toBinary(root);
}

std::optional<QMap<QString, QString>>
KeyedArchiver::unarchiveStringDictionary(const QByteArray& data) {
    const auto plist = PropertyList::fromData(data);
    if (!plist || plist->typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap archive = plist->toMap();
    if (archive.value(QStringLiteral("$archiver")).toString() !=
        QStringLiteral("NSKeyedArchiver")) {
        return std::nullopt;
    }
    // A missing $objects gives an empty list, after which every reference is out of range.
    const QVariantList objects = archive.value(kObjects).toList();
    const auto rootRef =
        asUid(archive.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root")));
    if (!rootRef || *rootRef == 0 || *rootRef >= static_cast<quint64>(objects.size())) {
        return std::nullopt;
    }
    const QVariant rootObject = objects.at(static_cast<qsizetype>(*rootRef));
    if (rootObject.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap root = rootObject.toMap();
    const QString name = className(objects, root);
    if (name != QStringLiteral("NSMutableDictionary") && name != QStringLiteral("NSDictionary")) {
        return std::nullopt;
    }
    const QVariantList keys = root.value(QStringLiteral("NS.keys")).toList();
    const QVariantList values = root.value(QStringLiteral("NS.objects")).toList();
    // Keys and values pair by position, so differing counts are refused.
    if (keys.size() != values.size()) {
        return std::nullopt;
    }
    QMap<QString, QString> result;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto key = stringAt(objects, keys.at(i));
        const auto value = stringAt(objects, values.at(i));
        if (!key || !value) {
            // One undecodable pair fails the whole dictionary rather than being skipped.
            return std::nullopt;
        }
        // With a key repeated, insert keeps the later value.
        result.insert(*key, *value);
    }
    return result;
}
