#pragma once

#include "platform/messaging/MessagingClass.h"

#include <QString>
#include <memory>

// The run-time lookup of the private messaging classes by name ("CKSMSService",
// "CKIMDBMessage", "IMPerson"). A class that is not registered is missing: the lookup gives
// null, as on a platform that lacks it. Safe from any thread.
class MessagingClassRegistry {
public:
    MessagingClassRegistry() = delete;

    static std::shared_ptr<MessagingClass> classNamed(const QString& name);
    // The class of that name when it is of type T, else null.
    template <typename T> static std::shared_ptr<T> lookUp(const QString& name) {
        return std::dynamic_pointer_cast<T>(classNamed(name));
    }

    // Replaces the class registered under its name.
    static void registerClass(std::shared_ptr<MessagingClass> cls);
    static void removeClass(const QString& name);
    // Back to the built-in stand-ins, all present.
    static void restoreDefaultClasses();
};
