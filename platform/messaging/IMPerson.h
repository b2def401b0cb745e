#pragma once

#include <QString>
#include <utility>

// A person of the address book as the instant-messaging framework sees it.
class IMPerson {
public:
    explicit IMPerson(QString displayName) : displayName_(std::move(displayName)) {}
    // Null when the person has neither first nor last name.
    const QString& displayName() const { return displayName_; }

private:
    QString displayName_;
};
