/*
 * Keeps one process-wide map from class name to class object, filled with the three built-in
 * classes on first use. Lookup, registration, removal and reset all take the same mutex.
 */
#include "platform/messaging/MessagingClassRegistry.h"

#include "platform/messaging/CKIMDBMessageClass.h"
#include "platform/messaging/CKSMSServiceClass.h"
#include "platform/messaging/IMPersonClass.h"

#include <QHash>
#include <mutex>
#include <utility>

namespace {

struct Registry {
    std::mutex lock;
    QHash<QString, std::shared_ptr<MessagingClass>> classes;
};

void fillDefaults(QHash<QString, std::shared_ptr<MessagingClass>>& classes) {
    // Clearing first makes a reset also drop every class registered or replaced since.
    classes.clear();
    for (std::shared_ptr<MessagingClass> cls :
         {std::shared_ptr<MessagingClass>(std::make_shared<CKSMSServiceClass>()),
          std::shared_ptr<MessagingClass>(std::make_shared<CKIMDBMessageClass>()),
          std::shared_ptr<MessagingClass>(std::make_shared<IMPersonClass>())}) {
        // Keyed by each object's own className(), so a key always names its object.
        classes.insert(cls->className(), cls);
    }
}

Registry& registry() {
    // Allocated once and never freed, so the registry stays usable while other statics are
    // destroyed.
    static Registry* instance = [] {
        auto* r = new Registry;
        fillDefaults(r->classes);
        return r;
    }();
    return *instance;
}

} // namespace

std::shared_ptr<MessagingClass> MessagingClassRegistry::classNamed(const QString& name) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // value() gives a null pointer for a name that is not registered.
    return r.classes.value(name);
}

void MessagingClassRegistry::registerClass(std::shared_ptr<MessagingClass> cls) {
    // A null class is ignored rather than stored.
    if (!cls) {
        return;
    }
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const QString name = cls->className();
    // An existing entry of the same name is replaced.
    r.classes.insert(name, std::move(cls));
}

void MessagingClassRegistry::removeClass(const QString& name) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.classes.remove(name);
}

void MessagingClassRegistry::restoreDefaultClasses() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    fillDefaults(r.classes);
}
