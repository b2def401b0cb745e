#pragma once

#include "platform/contacts/ABAddressBook.h"

#include <QString>

// Hands an address book to the contacts bundle shipped in the application bundle. A missing
// bundle, code that does not load or a missing class costs only log lines. Exceptions are left
// to the caller, which decides how far its own guard reaches.
class ContactsBundleCall {
public:
    ContactsBundleCall() = delete;

    static inline const QString kBundleName = QStringLiteral("Ostrel.bundle");
    static inline const QString kAuthorizerClass = QStringLiteral("AddressBookAuthorizer");

    // `addressBook` may be null.
    static void callWithAddressBook(const ABAddressBookRef& addressBook);
    // "<application bundle>/Ostrel.bundle".
    static QString bundlePath();
};
