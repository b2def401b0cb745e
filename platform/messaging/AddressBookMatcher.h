#pragma once

#include "platform/contacts/ABPerson.h"

#include <QList>
#include <QString>
#include <optional>

// How the messaging stand-ins recognise a correspondent in the address book: an e-mail
// address equal apart from case, or a phone number with the same digits, where a national
// number also matches its international form (the shorter side needs at least 7 digits).
class AddressBookMatcher {
public:
    AddressBookMatcher() = delete;

    static bool emailMatches(const QString& stored, const QString& address);
    static bool phoneMatches(const QString& stored, const QString& address);
    // The first person (in stored order) with a matching e-mail address or phone number.
    static std::optional<ABPerson> personForAddress(const QList<ABPerson>& people,
                                                    const QString& email, const QString& number);
    // The people of the device's address book, read again only when its file, location or
    // access changed; nullopt when there is no readable book.
    static std::optional<QList<ABPerson>> allPeople();
    // personForAddress() against the device's address book; nullopt when it cannot be read.
    static std::optional<ABPerson> personInAddressBook(const QString& email, const QString& number);

    // While one lives, the lookups of its thread take the people as the first of them found
    // them, without looking at the book's file again: for a list of thousands of conversations,
    // each named in turn, whose file checks cost more than the names themselves.
    class Snapshot {
    public:
        Snapshot();
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;
    };
};
