#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

// Python's plistlib knows archive references, so it serves as an independent reader of the keyed
// archives the preferences store writes: the archived dictionary of strings, or an empty object.
inline QJsonObject decodeArchiveWithPython(const QString& path) {
    const char* script = R"(
import json, plistlib, sys
a = plistlib.load(open(sys.argv[1], 'rb'))
o = a['$objects']
root = o[a['$top']['root'].data]
assert o[root['$class'].data]['$classname'] == 'NSMutableDictionary'
print(json.dumps({o[k.data]: o[v.data] for k, v in zip(root['NS.keys'], root['NS.objects'])}))
)";
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), path});
    python.waitForFinished(30000);
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}
