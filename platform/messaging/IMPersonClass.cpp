/*
 * Finds an address-book person by exact first and last name, else by e-mail address or number, and
 * wraps the person's composite name.
 */
#include "platform/messaging/IMPersonClass.h"

#include "platform/messaging/AddressBookMatcher.h"

QString IMPersonClass::className() const {
    return QStringLiteral("IMPerson");
}

std::shared_ptr<IMPerson>
IMPersonClass::existingABPersonWithFirstName(const QString& firstName, const QString& lastName,
                                             const QString& nickName, const QString& email,
                                             const QString& number) const {
    Q_UNUSED(nickName);
    // Names are compared only when one is given, and both must equal the stored ones, so a given
    // first name with an empty last name matches only a person without a last name.
    if (!firstName.isEmpty() || !lastName.isEmpty()) {
        // An address book that cannot be read gives no value and is searched as empty.
        const std::optional<QList<ABPerson>> people = AddressBookMatcher::allPeople();
        for (const ABPerson& person : people.value_or(QList<ABPerson>())) {
            if (person.firstName() == firstName && person.lastName() == lastName) {
                return std::make_shared<IMPerson>(person.compositeName());
            }
        }
    }
    // Also reached when the names match nobody.
    const auto person = AddressBookMatcher::personInAddressBook(email, number);
    if (!person) {
        return nullptr;
    }
    return std::make_shared<IMPerson>(person->compositeName());
}
