/*
 * Exports one class lookup that, for the name AddressBookAuthorizer only, hands out an authorizer
 * whose call throws std::runtime_error.
 */
#include "support/LoadableBundleInterface.h"

#include <cstring>
#include <stdexcept>

// A contacts bundle whose authorizer fails with an exception.
namespace {

const void* iOS6AddressBookAuthorizer(void*) {
    throw std::runtime_error("authorizer failed");
}

const AddressBookAuthorizerClass kAuthorizer{&iOS6AddressBookAuthorizer};

} // namespace

extern "C" __attribute__((visibility("default"))) const void*
PapyrantBundleClassNamed(const char* className) {
    // A null name is checked before strcmp ever sees it, and any other name gets nullptr.
    if (className && std::strcmp(className, "AddressBookAuthorizer") == 0) {
        return &kAuthorizer;
    }
    return nullptr;
}
