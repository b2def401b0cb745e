#pragma once

#include <QString>
#include <QStringList>

// Multi-value properties of a person, numbered as the address-book database stores them.
using ABPropertyID = int;
inline constexpr ABPropertyID kABPersonPhoneProperty = 3;
inline constexpr ABPropertyID kABPersonEmailProperty = 4;

// One person of the address book as read at copy time. A text the database holds as NULL, or
// as bytes that are not UTF-8, is a null QString; multi-values keep such entries (as null
// strings) so that the stored order stays visible to callers.
class ABPerson {
public:
    ABPerson() = default;
    ABPerson(QString firstName, QString lastName, QStringList phoneNumbers,
             QStringList emailAddresses);

    const QString& firstName() const { return firstName_; }
    const QString& lastName() const { return lastName_; }
    const QStringList& phoneNumbers() const { return phoneNumbers_; }
    const QStringList& emailAddresses() const { return emailAddresses_; }
    // The values of kABPersonPhoneProperty or kABPersonEmailProperty; empty for any other.
    QStringList multiValue(ABPropertyID property) const;
    // "First Last", or whichever of the two is present; null when neither is.
    QString compositeName() const;

private:
    QString firstName_;
    QString lastName_;
    QStringList phoneNumbers_;
    QStringList emailAddresses_;
};
