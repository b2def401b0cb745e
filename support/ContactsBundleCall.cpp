/*
 * Loads the bundle at bundlePath, finds the class record named by kAuthorizerClass through
 * LoadableBundle::classNamed, and calls its iOS6AddressBookAuthorizer function pointer with the
 * raw address book pointer. Each stage that fails logs and returns. The path and the bundle's
 * description are logged first at Dev severity.
 */
#include "support/ContactsBundleCall.h"

#include "platform/foundation/Paths.h"
#include "support/LoadableBundle.h"
#include "support/LoadableBundleInterface.h"
#include "support/VelmoraLogger.h"

QString ContactsBundleCall::bundlePath() {
    return QStringLiteral("%1/%2").arg(Paths::bundlePath(), kBundleName);
}

void ContactsBundleCall::callWithAddressBook(const ABAddressBookRef& addressBook) {
    const QString path = bundlePath();
    const std::shared_ptr<LoadableBundle> bundle = LoadableBundle::bundleWithPath(path);
    VelmoraLogger::log(path, Severity::Dev);
    VelmoraLogger::log(bundle ? bundle->description() : QString(), Severity::Dev);

    QString error;
    // A missing bundle leaves error empty, so the second critical line is logged as an empty
    // string.
    if (!bundle || !bundle->loadAndReturnError(&error)) {
        VelmoraLogger::log(QStringLiteral("THERE WAS AN ERROR"), Severity::Critical);
        VelmoraLogger::log(error, Severity::Critical);
        return;
    }
    VelmoraLogger::log(QStringLiteral("Loading bundle"), Severity::Info);
    // The bundle's lookup must return a record laid out as AddressBookAuthorizerClass; nothing
    // here checks that.
    const auto* authorizer =
        static_cast<const AddressBookAuthorizerClass*>(bundle->classNamed(kAuthorizerClass));
    if (!authorizer) {
        return;
    }
    VelmoraLogger::log(QStringLiteral("abAuthorizer ok"), Severity::Info);
    // A null function pointer is skipped silently, after "abAuthorizer ok" has been logged.
    if (authorizer->iOS6AddressBookAuthorizer) {
        authorizer->iOS6AddressBookAuthorizer(addressBook.get());
    }
}
