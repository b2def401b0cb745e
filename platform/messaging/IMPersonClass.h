#pragma once

#include "platform/messaging/IMPerson.h"
#include "platform/messaging/MessagingClass.h"

#include <QString>
#include <memory>

// The class object registered as "IMPerson".
class IMPersonClass : public MessagingClass {
public:
    QString className() const override;
    // The first person of the address book whose first and last name equal the given ones
    // (when either is given), or who has the e-mail address or the phone number. Empty parts
    // are ignored; the nickname is not stored by this address book. Null when none matches.
    virtual std::shared_ptr<IMPerson> existingABPersonWithFirstName(const QString& firstName,
                                                                    const QString& lastName,
                                                                    const QString& nickName,
                                                                    const QString& email,
                                                                    const QString& number) const;
};
