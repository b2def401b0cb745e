#pragma once

#include "platform/messaging/CKIMDBMessage.h"
#include "platform/messaging/MessagingClass.h"

#include <QString>
#include <memory>

// The class object registered as "CKIMDBMessage".
class CKIMDBMessageClass : public MessagingClass {
public:
    QString className() const override;
    // The message with that row id, its correspondent read from the message database and named
    // from the address book. Null when the database cannot be read or holds no such message.
    virtual std::shared_ptr<CKIMDBMessage> initWithRecordID(qint64 recordID) const;
    // The device's message database (the bundle's "sms6.db" on the simulator).
    static QString messageDatabasePath();
};
