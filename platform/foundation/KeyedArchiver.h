#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// The phone's keyed archive (NSKeyedArchiver layout in a binary property list), limited to what
// the system stores: one dictionary of strings.
class KeyedArchiver {
public:
    // Root object archived with the class name "NSMutableDictionary"; keys and values as strings.
    static QByteArray archiveStringDictionary(const QMap<QString, QString>& dictionary);
    // An archive whose root is nil (no dictionary at all); it decodes to nullopt.
    static QByteArray archiveNil();
    // Decodes an archive whose root is an NSDictionary or NSMutableDictionary of strings (inline
    // or NSMutableString objects). Anything else, including non-string values, gives nullopt.
    static std::optional<QMap<QString, QString>> unarchiveStringDictionary(const QByteArray& data);
};
