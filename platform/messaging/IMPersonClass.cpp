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
    const std::optional<QList<ABPerson>> found = AddressBookMatcher::allPeople();
    if (!found) {
        return nullptr;
    }
    const QList<ABPerson>& people = *found;
    if (!firstName.isEmpty() || !lastName.isEmpty()) {
        for (const ABPerson& person : people) {
            if (person.firstName() == firstName && person.lastName() == lastName) {
                return std::make_shared<IMPerson>(person.compositeName());
            }
        }
    }
    const auto person = AddressBookMatcher::personForAddress(people, email, number);
    if (!person) {
        return nullptr;
    }
    return std::make_shared<IMPerson>(person->compositeName());
}
