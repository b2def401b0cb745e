/*
 * Names this class object and hands out the single service of the process.
 */
#include "platform/messaging/CKSMSServiceClass.h"

QString CKSMSServiceClass::className() const {
    return QStringLiteral("CKSMSService");
}

std::shared_ptr<CKSMSService> CKSMSServiceClass::sharedSMSService() const {
    // Built on the first call; every later call returns the same object.
    static const auto service = std::make_shared<CKSMSService>();
    return service;
}
