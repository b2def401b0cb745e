/*
 * Holds one person's names and the phone and e-mail lists, gives back a list by property number,
 * and joins the names into one display name.
 */
#include "platform/contacts/ABPerson.h"

#include <utility>

ABPerson::ABPerson(QString firstName, QString lastName, QStringList phoneNumbers,
                   QStringList emailAddresses)
    : firstName_(std::move(firstName)), lastName_(std::move(lastName)),
      phoneNumbers_(std::move(phoneNumbers)), emailAddresses_(std::move(emailAddresses)) {
}

QStringList ABPerson::multiValue(ABPropertyID property) const {
    if (property == kABPersonPhoneProperty) {
        return phoneNumbers_;
    }
    if (property == kABPersonEmailProperty) {
        return emailAddresses_;
    }
    return {};
}

QString ABPerson::compositeName() const {
    // The test is isNull, not isEmpty: an empty but non-null first name with last name "Smith"
    // gives " Smith".
    if (!firstName_.isNull() && !lastName_.isNull()) {
        return firstName_ + u' ' + lastName_;
    }
    if (!lastName_.isNull()) {
        return lastName_;
    }
    return firstName_;
}
