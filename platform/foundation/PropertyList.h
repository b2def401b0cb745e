#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

// A keyed-archive object reference inside a property list.
struct PlistUid {
    quint64 value = 0;
    bool operator==(const PlistUid&) const = default;
};
Q_DECLARE_METATYPE(PlistUid)

// Property lists (XML or binary) as QVariant trees: QVariantMap (dict), QVariantList (array),
// QString, qint64/quint64 (integer), double (real), bool, QByteArray (data), QDateTime (date)
// and PlistUid (UID). Reading is our own bounded parser (the data comes from outside); writing
// is built on libplist.
class PropertyList {
public:
    // Parses XML or binary; std::nullopt for anything that is not a property list.
    static std::optional<QVariant> fromData(const QByteArray& data);
    static std::optional<QVariant> readFile(const QString& path);
    static QByteArray toBinary(const QVariant& root);
    static QByteArray toXml(const QVariant& root);
};
