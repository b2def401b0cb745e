#pragma once

// What a loadable bundle offers the program, as plain C so that a bundle built apart from the
// program can provide it. A bundle's code exports one function under kBundleClassLookupSymbol
// that gives the class table of a class by name, or null when the bundle has no such class.
extern "C" {

using BundleClassLookup = const void* (*)(const char* className);

// The class "AddressBookAuthorizer". Its one class operation takes an address book (an
// ABAddressBook*, possibly null); the result is the bundle's own business.
struct AddressBookAuthorizerClass {
    const void* (*iOS6AddressBookAuthorizer)(void* addressBook);
};
}

inline constexpr const char* kBundleClassLookupSymbol = "PapyrantBundleClassNamed";
