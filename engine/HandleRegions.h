#pragma once

#include <QHash>
#include <QString>
#include <optional>

// The region the phone recorded for each correspondent's address: the country column of the
// handle layout's handle table, read once, at the first question. Databases without it (the
// old layout, a missing file) know no region.
class HandleRegions {
public:
    explicit HandleRegions(QString databasePath);

    // The recorded ISO 3166 code, as stored, or empty.
    QString regionFor(const QString& address);

private:
    QString databasePath_;
    std::optional<QHash<QString, QString>> regions_;
};
