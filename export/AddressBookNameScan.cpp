/*
 * Turns a message address into a contact name by matching it against a list of number-to-name and
 * e-mail-to-name entries, built from the address book on the first lookup. On systems whose
 * version starts with 6, 7 or 8, a contacts bundle call runs on the book first, followed by the
 * caller's callback. An address that matches nothing comes back normalised instead of named, and
 * so does every address when no book could be created.
 */
#include "export/AddressBookNameScan.h"

#include "platform/foundation/Device.h"
#include "platform/messaging/AddressBookMatcher.h"
#include "support/ContactsBundleCall.h"
#include "support/VelmoraLogger.h"

#include <exception>
#include <utility>

namespace {

bool hasContactsBundle() {
    const QString version = Device::systemVersion();
    // Only the first character is checked: "6.1" counts, while an empty version or one with
    // another leading digit does not.
    return version.startsWith(u'6') || version.startsWith(u'7') || version.startsWith(u'8');
}

} // namespace

AddressBookNameScan::AddressBookNameScan(AfterBundleCall afterBundleCall)
    : afterBundleCall_(std::move(afterBundleCall)) {
}

QString AddressBookNameScan::normalise(const QString& address) {
    QString normalised = address;
    // Spaces, hyphens and plus signs are removed, so "+44 20-7946" becomes "44207946".
    normalised.remove(u' ');
    normalised.remove(u'-');
    normalised.remove(u'+');
    return normalised;
}

QString AddressBookNameScan::asciiNumber(const QString& number) {
    // Compatibility decomposition first turns forms such as full-width digits into ASCII; a
    // remaining non-ASCII character is kept only if it is a digit, written as its ASCII value
    // (Arabic-Indic digits become 0 to 9), and any other is dropped.
    const QString decomposed = number.normalized(QString::NormalizationForm_KD);
    QString ascii;
    ascii.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.unicode() < 0x80) {
            ascii.append(c);
        } else if (const int digit = c.digitValue(); digit >= 0) {
            ascii.append(QChar(u'0' + digit));
        }
    }
    return ascii;
}

QString AddressBookNameScan::displayName(const ABPerson& person) {
    const QString name = person.compositeName();
    // Only a null composite name becomes "Unknown"; an empty but non-null name is kept as it is.
    return name.isNull() ? QStringLiteral("Unknown") : name;
}

QString AddressBookNameScan::oldGetNameFromAddress(const QString& address) {
    const QString normalised = normalise(address);
    // The list is built once, on the first lookup whose normalised address is not null; it stays
    // set even when no book could be created, so the build is not retried.
    if (!nameAndAddress_ && !normalised.isNull()) {
        buildNameAndAddress();
    }
    if (!nameAndAddress_ || normalised.isEmpty()) {
        return normalised;
    }
    // Entries are tried in the order they were built, person by person and phones before e-mails,
    // and the first match wins; matching uses the original address, and only the fallback uses the
    // normalised one.
    for (const Entry& entry : *nameAndAddress_) {
        const QString number = entry.value(QStringLiteral("number"));
        // Phone numbers match by their digits (a national form names its international one);
        // e-mail addresses match whole, ignoring case. A short number such as 112 names only
        // itself, not every address that happens to contain it.
        if (AddressBookMatcher::emailMatches(number, address) ||
            AddressBookMatcher::phoneMatches(number, address)) {
            return entry.value(QStringLiteral("name"));
        }
    }
    return normalised;
}

void AddressBookNameScan::buildNameAndAddress() {
    VelmoraLogger::log(QStringLiteral("CREATING NAA"), Severity::Dev);
    // The list is created empty before anything can fail, which marks it as built.
    nameAndAddress_.emplace();

    ABAddressBookRef book = ABAddressBook::create();
    if (!book) {
        VelmoraLogger::log(QStringLiteral("CANNOT CREATE AB"), Severity::Dev);
    }
    if (hasContactsBundle()) {
        // If the bundle call throws, the callback is skipped and the error logged, and the scan
        // goes on with the book as it is.
        try {
            ContactsBundleCall::callWithAddressBook(book);
            if (book && afterBundleCall_) {
                afterBundleCall_(book);
            }
        } catch (const std::exception& e) {
            VelmoraLogger::log(QString::fromLocal8Bit(e.what()), Severity::Critical);
        }
    }
    if (!book) {
        return;
    }
    const QList<ABPerson> people = book->copyArrayOfAllPeople();
    for (const ABPerson& person : people) {
        const QString name = displayName(person);
        // Each phone and each e-mail gets its own entry under the person's name; phones are stored
        // as ASCII digits so they match by digits.
        for (const QString& phone : person.multiValue(kABPersonPhoneProperty)) {
            if (!phone.isNull()) {
                nameAndAddress_->append({{QStringLiteral("number"), asciiNumber(phone)},
                                         {QStringLiteral("name"), name}});
            }
        }
        for (const QString& email : person.multiValue(kABPersonEmailProperty)) {
            if (!email.isNull()) {
                nameAndAddress_->append(
                    {{QStringLiteral("number"), email}, {QStringLiteral("name"), name}});
            }
        }
    }
}
