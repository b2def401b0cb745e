#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Reads every SMS and iMessage conversation of the message database for the conversation list:
// addresses, the identifier entries the export later reads them by, and display names. The list
// screen's loadAllAddress logs its own start, empties its lists, calls load() and then fills its
// shown lists and table from the result.
class ConversationLoader {
public:
    // Lists in the order the database returns the rows.
    struct Lists {
        QStringList smsAddressList;
        QList<QStringList> GIDs; // parallel to smsAddressList
        QStringList iMessageAddressList;
        QList<QStringList> account_ids; // parallel to iMessageAddressList
        QStringList names;              // SMS names first, then iMessage names
    };

    // The list's name lookups; a lookup that is not set answers with the address.
    using NameLookup = std::function<QString(const QString& address)>;
    struct NameLookups {
        NameLookup getNameFromAddress;       // SMS, generations 4 and 5
        NameLookup oldGetNameFromAddress;    // SMS, generations 6 to 8
        NameLookup getNameFromMadridAddress; // iMessage, generations 5 to 8
    };

    explicit ConversationLoader(NameLookups lookups = {});

    // The message database of this device or, on the simulator, the bundle's sample.
    static QString databasePath();

    // Reads the database at path by the current system generation. A database that does not
    // open, a missing table or an unknown generation leaves the lists (or that part) empty.
    Lists load(const QString& path) const;
    // load(databasePath()).
    Lists load() const;

private:
    QString name(const NameLookup& lookup, const QString& address) const;

    NameLookups lookups_;
};
