#pragma once

#include "platform/messaging/CKEntity.h"

#include <QString>
#include <memory>

// The SMS service: finds the correspondent behind an address in the address book.
class CKSMSService {
public:
    virtual ~CKSMSService() = default;
    // Null when no person of the address book has this phone number or e-mail address.
    virtual std::shared_ptr<CKEntity> copyEntityForAddressString(const QString& address) const;
};
