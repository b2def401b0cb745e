#pragma once

#include "engine/AddressBookNameScan.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

// The export's contact names: a names cache of {"address", "name"} entries that remembers every
// answer for the life of the export screen, in front of a lookup chosen by system generation
// (the SMS service on 5, the message database and its message class on 6, the address-book
// scan otherwise). Runs on the export worker; not thread-safe.
class ExportNameLookup {
public:
    using Entry = QMap<QString, QString>;

    ExportNameLookup();
    ~ExportNameLookup();
    ExportNameLookup(const ExportNameLookup&) = delete;
    ExportNameLookup& operator=(const ExportNameLookup&) = delete;

    // The address-book scan.
    QString oldGetNameFromAddress(const QString& address);
    // The lookup by system generation, without the names cache.
    QString getNameFromAddress(const QString& address);
    // Position of the first names-cache entry for exactly this address, or -1.
    qint64 indexOfNameInPoolForAddress(const QString& address) const;
    // The cached name, else the generation's lookup, whose answer is cached.
    QString getName(const QString& address);

    const QList<Entry>& namesPool() const { return namesPool_; }
    void setNamesPool(QList<Entry> namesPool);
    const std::optional<QList<Entry>>& nameAndAddress() const { return scan_.nameAndAddress(); }

    // The part of an address that may be logged: its first three quarters (rounded down),
    // shortened when even that is over-long.
    static QString loggedAddress(const QString& address);
    // The SMS service's name for the address, or the address unchanged when the service's
    // class, the service, the entity or its name is missing.
    static QString nameFromSMSService(const QString& address);
    // The message database of the device (the bundle's "sms6.db" on the simulator).
    static QString messageDatabasePath();

private:
    class MessageDatabase;

    QString nameFromMessageDatabase(const QString& address);
    void indexPoolEntry(qsizetype index);

    QList<Entry> namesPool_;
    // First position of each address in the pool, so a lookup does not scan the whole list.
    QHash<QString, qsizetype> poolIndex_;
    // Kept open between lookups: one conversation after another asks for a name.
    std::unique_ptr<MessageDatabase> messageDatabase_;
    AddressBookNameScan scan_;
};
