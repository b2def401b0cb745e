/*
 * A test contacts bundle whose only class is an authorizer. The authorizer counts its calls and
 * keeps the last address book pointer, and both can be read through two exported functions.
 */
#include "support/LoadableBundleInterface.h"

#include <atomic>
#include <cstring>

// A contacts bundle whose authorizer remembers how often it was called and with which book.
namespace {

std::atomic<int> calls{0};
std::atomic<void*> lastBook{nullptr};

// Returns null after recording.
const void* iOS6AddressBookAuthorizer(void* addressBook) {
    lastBook = addressBook;
    ++calls;
    return nullptr;
}

const AddressBookAuthorizerClass kAuthorizer{&iOS6AddressBookAuthorizer};

} // namespace

extern "C" __attribute__((visibility("default"))) const void*
PapyrantBundleClassNamed(const char* className) {
    // A null name or any other class name gets null.
    if (className && std::strcmp(className, "AddressBookAuthorizer") == 0) {
        return &kAuthorizer;
    }
    return nullptr;
}

extern "C" __attribute__((visibility("default"))) int RecordingBundleCallCount() {
    return calls;
}

extern "C" __attribute__((visibility("default"))) void* RecordingBundleLastBook() {
    return lastBook;
}
