#pragma once

#include "platform/contacts/ABPerson.h"

#include <QList>
#include <QString>
#include <optional>

// How the messaging stand-ins recognise a correspondent in the address book: by
// ContactAddressMatcher's rule over every e-mail address and phone number of every person;
// where several people match, the first with a name, else the first.
class AddressBookMatcher {
public:
    AddressBookMatcher() = delete;

    // The person for the address given as e-mail address and as phone number (either may be
    // empty); region: the one the phone recorded for the number, or empty.
    static std::optional<ABPerson> personForAddress(const QList<ABPerson>& people,
                                                    const QString& email, const QString& number,
                                                    const QString& region = {});
    // The people of the device's address book, read again only when its file, location or
    // access changed; nullopt when there is no readable book.
    static std::optional<QList<ABPerson>> allPeople();
    // personForAddress() against the device's address book, whose numbers are read once per
    // reading of the book; nullopt when it cannot be read.
    static std::optional<ABPerson> personInAddressBook(const QString& email, const QString& number,
                                                       const QString& region = {});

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
