#include "support/LoadableBundleInterface.h"

#include <cstring>

// Access to the contacts is asked for and remembered by the platform's own address book, so the
// authorizer has nothing left to do with the book it is handed; it accepts any book, or none.
namespace {

const void* iOS6AddressBookAuthorizer(void* addressBook) {
    static_cast<void>(addressBook);
    return nullptr;
}

const AddressBookAuthorizerClass kAddressBookAuthorizer{&iOS6AddressBookAuthorizer};

} // namespace

extern "C" __attribute__((visibility("default"))) const void*
PapyrantBundleClassNamed(const char* className) {
    if (className && std::strcmp(className, "AddressBookAuthorizer") == 0) {
        return &kAddressBookAuthorizer;
    }
    return nullptr;
}
