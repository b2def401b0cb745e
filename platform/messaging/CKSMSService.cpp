/*
 * Turns an address into an entity named after the address-book person it belongs to.
 */
#include "platform/messaging/CKSMSService.h"

#include "platform/messaging/AddressBookMatcher.h"

std::shared_ptr<CKEntity> CKSMSService::copyEntityForAddressString(const QString& address) const {
    // The one address is tried both as an e-mail address and as a phone number.
    const auto person = AddressBookMatcher::personInAddressBook(address, address);
    if (!person) {
        return nullptr;
    }
    return std::make_shared<CKEntity>(person->compositeName());
}
