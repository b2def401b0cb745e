#pragma once

#include "platform/messaging/CKSMSService.h"
#include "platform/messaging/MessagingClass.h"

#include <memory>

// The class object registered as "CKSMSService".
class CKSMSServiceClass : public MessagingClass {
public:
    QString className() const override;
    // The one service of the process.
    virtual std::shared_ptr<CKSMSService> sharedSMSService() const;
};
