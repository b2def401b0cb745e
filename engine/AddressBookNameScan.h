#pragma once

#include "engine/HandleRegions.h"
#include "platform/contacts/ABAddressBook.h"
#include "platform/contacts/ContactAddressMatcher.h"

#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Names addresses from the address book. The first lookup reads the whole book into a cache of
// {"number", "name"} entries (every phone number reduced to ASCII, then every e-mail address, of
// each person in stored order); later lookups only walk that cache, which is never refreshed.
// Not thread-safe: one thread uses a scan at a time.
class AddressBookNameScan {
public:
    using Entry = QMap<QString, QString>;
    // Runs right after the contacts bundle call, inside the same exception guard, when an
    // address book could be created.
    using AfterBundleCall = std::function<void(const ABAddressBookRef&)>;

    explicit AddressBookNameScan(AfterBundleCall afterBundleCall = {});
    ~AddressBookNameScan();

    // The name of the first cache entry that names the address (ContactAddressMatcher's rule,
    // with the region the message database recorded for the address), an entry of a person
    // with a name before one without; otherwise the normalised address.
    QString oldGetNameFromAddress(const QString& address);

    // Absent until the first lookup builds it.
    const std::optional<QList<Entry>>& nameAndAddress() const { return nameAndAddress_; }
    // Makes the cache absent, so the next lookup reads the address book again.
    void discardNameAndAddress();

    // Without blanks, "-" and "+".
    static QString normalise(const QString& address);
    // Every character outside ASCII approximated (digits of other scripts, compatibility
    // forms) or dropped.
    static QString asciiNumber(const QString& number);
    // "First Last", either one alone, or "Unknown".
    static QString displayName(const ABPerson& person);

private:
    void buildNameAndAddress();

    AfterBundleCall afterBundleCall_;
    std::optional<QList<Entry>> nameAndAddress_;
    // Built with the cache, over its numbers; whether each entry's person has a name.
    std::unique_ptr<ContactAddressMatcher> matcher_;
    std::vector<bool> named_;
    std::optional<HandleRegions> regions_;
};
