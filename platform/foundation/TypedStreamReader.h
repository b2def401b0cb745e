#pragma once

#include <QByteArray>
#include <QVariant>
#include <optional>

// Reads the phone's non-keyed archives (typedstream, as written by NSArchiver) into plain values:
// NSString and NSMutableString become QString, NSArray, NSMutableArray and NSSet QVariantList,
// NSDictionary QVariantMap (string keys), NSNumber a number, NSData QByteArray,
// NSAttributedString its string, NSDate QDateTime (UTC), nil and NSNull a null QVariant. Objects of
// other classes are read past and give a null QVariant. Little- and big-endian streams are
// accepted. The data comes from outside, so every length, reference and nesting level is checked
// and the values read are bounded by the archive's size: broken, truncated or inflating data
// gives nullopt. A date out of any clock's range is kept as an invalid QDateTime.
class TypedStreamReader {
public:
    // The root object of the archive.
    static std::optional<QVariant> unarchiveObject(const QByteArray& data);
};
