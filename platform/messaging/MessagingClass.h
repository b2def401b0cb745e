#pragma once

#include <QString>

// A private platform class as the run-time lookup by name returns it: the class object whose
// class operations the concrete subclasses offer.
class MessagingClass {
public:
    virtual ~MessagingClass() = default;
    virtual QString className() const = 0;
};
