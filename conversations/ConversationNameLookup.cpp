/*
 * Provides the conversation list's name lookups and handles the answer to the address-book access
 * request. The constructor gives scan_ a callback that asks for access and posts the answer to the
 * main queue. There handleAccessAnswer logs the answer and, on refusal, calls the alert set by
 * setRefusalAlert. The alert lives in shared state reached through a weak_ptr, so an answer
 * arriving after this object is gone runs with a default alert. The lookups branch on the first
 * character of the system version.
 */
#include "conversations/ConversationNameLookup.h"

#include "engine/ExportNameLookup.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/MainQueue.h"
#include "platform/messaging/IMPersonClass.h"
#include "platform/messaging/MessagingClassRegistry.h"
#include "support/VelmoraLogger.h"

#include <utility>

ConversationNameLookup::ConversationNameLookup()
    : shared_(std::make_shared<Shared>()),
      scan_([weak = std::weak_ptr<Shared>(shared_)](const ABAddressBookRef& book) {
          // The scan reads the book at once; the answer only helps later builds of the list.
          book->requestAccessWithCompletion([weak](bool granted, std::optional<QString> error) {
              // The completion may arrive on any thread; the answer is handled on the main queue.
              MainQueue::async([weak, granted, error = std::move(error)] {
                  const auto shared = weak.lock();
                  // With the shared state gone, a default RefusalAlert is passed;
                  // handleAccessAnswer calls it only if it tests true.
                  handleAccessAnswer(granted, error, shared ? shared->alert : RefusalAlert());
              });
          });
      }) {
}

void ConversationNameLookup::setRefusalAlert(RefusalAlert alert) {
    shared_->alert = std::move(alert);
}

void ConversationNameLookup::handleAccessAnswer(bool granted, const std::optional<QString>& error,
                                                const RefusalAlert& alert) {
    // An error outranks the answer: it is only logged, and no alert is shown even if access was
    // not granted.
    if (error) {
        VelmoraLogger::log(QStringLiteral("ERROR REQUIRING AB PERMISSION"), Severity::Critical);
        return;
    }
    if (granted) {
        VelmoraLogger::log(QStringLiteral("AB OK"), Severity::Info);
        return;
    }
    VelmoraLogger::log(QStringLiteral("AB DENIED"), Severity::Severe);
    if (alert) {
        alert(kRefusalTitle, kRefusalMessage, kRefusalButton);
    }
}

QString ConversationNameLookup::oldGetNameFromAddress(const QString& address) {
    return scan_.oldGetNameFromAddress(address);
}

QString ConversationNameLookup::getNameFromAddress(const QString& address) {
    VelmoraLogger::log(
        QStringLiteral("Looking name for %1").arg(ExportNameLookup::loggedAddress(address)),
        Severity::Dev);
    // Only versions starting with '5' use the SMS service; every other version, not only 4, falls
    // through to the scan's lookup.
    if (Device::systemVersion().startsWith(u'5')) {
        VelmoraLogger::log(QStringLiteral("We are on iOS 5"), Severity::Dev);
        return ExportNameLookup::nameFromSMSService(address);
    }
    VelmoraLogger::log(QStringLiteral("We are on iOS 4"), Severity::Dev);
    return oldGetNameFromAddress(address);
}

QString ConversationNameLookup::getNameFromMadridAddress(const QString& address) {
    VelmoraLogger::log(
        QStringLiteral("Looking iname for %1").arg(ExportNameLookup::loggedAddress(address)),
        Severity::Info);
    const QString version = Device::systemVersion();
    // Versions 5 and 6 ask IMPerson with empty name parts and the address as both trailing
    // arguments. A missing class, no person or a null display name all answer with the address.
    if (version.startsWith(u'5') || version.startsWith(u'6')) {
        const auto cls = MessagingClassRegistry::lookUp<IMPersonClass>(QStringLiteral("IMPerson"));
        if (!cls) {
            return address;
        }
        const auto person = cls->existingABPersonWithFirstName(
            QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), address, address);
        if (!person) {
            return address;
        }
        return person->displayName().isNull() ? address : person->displayName();
    }
    // Versions 7 and 8 use the scan's lookup; any other version answers with the address
    // unchanged.
    if (version.startsWith(u'7') || version.startsWith(u'8')) {
        return oldGetNameFromAddress(address);
    }
    return address;
}
