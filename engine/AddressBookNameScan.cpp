/*
 * Looks up contact names for message addresses by reading the address book once into three
 * parallel stores: the {"number", "name"} entries, a matcher over the same numbers, and a flag per
 * entry telling whether its person has a name. oldGetNameFromAddress builds them on first use. It
 * then asks the matcher for candidate indexes, narrowed by the handle region the message database
 * holds, and maps the chosen index back into the entries. discardNameAndAddress clears all of them
 * together, so the next lookup rebuilds.
 */
#include "engine/AddressBookNameScan.h"

#include "engine/MessageDatabaseReader.h"
#include "platform/foundation/Device.h"
#include "support/ContactsBundleCall.h"
#include "support/VelmoraLogger.h"

#include <QScopeGuard>
#include <exception>
#include <utility>

namespace {

// True for system versions beginning with 6, 7 or 8; only then is the contacts bundle called
// before the book is read.
bool hasContactsBundle() {
    const QString version = Device::systemVersion();
    return version.startsWith(u'6') || version.startsWith(u'7') || version.startsWith(u'8');
}

} // namespace

AddressBookNameScan::AddressBookNameScan(AfterBundleCall afterBundleCall)
    : afterBundleCall_(std::move(afterBundleCall)) {
}

AddressBookNameScan::~AddressBookNameScan() = default;

// Every store is reset, the regions included, so the matcher's indexes, named_ and the entries
// never come from different builds.
void AddressBookNameScan::discardNameAndAddress() {
    nameAndAddress_.reset();
    matcher_.reset();
    named_.clear();
    regions_.reset();
}

// Example: "+1 555-0100" becomes "15550100"; other punctuation such as parentheses stays.
QString AddressBookNameScan::normalise(const QString& address) {
    QString normalised = address;
    normalised.remove(u' ');
    normalised.remove(u'-');
    normalised.remove(u'+');
    return normalised;
}

QString AddressBookNameScan::asciiNumber(const QString& number) {
    // NFKD splits compatibility and accented forms: a full-width "１" becomes "1" and "é" becomes
    // "e" plus a combining mark. The loop then keeps ASCII, maps any other character with a digit
    // value (such as an Arabic-Indic three) to its ASCII digit, and drops the rest, including that
    // combining mark.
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
    return name.isNull() ? QStringLiteral("Unknown") : name;
}

QString AddressBookNameScan::oldGetNameFromAddress(const QString& address) {
    const QString normalised = normalise(address);
    // A null address never starts the build, so it comes back null while no cache exists; an empty
    // but non-null one still builds the cache once.
    if (!nameAndAddress_ && !normalised.isNull()) {
        buildNameAndAddress();
    }
    // matcher_ is non-null here whenever the cache exists, because the scope guard in
    // buildNameAndAddress sets it on every exit.
    if (!nameAndAddress_ || nameAndAddress_->isEmpty() || normalised.isEmpty() ||
        !matcher_->mayMatch(address)) {
        return normalised;
    }
    // The region table is opened at the first address the matcher may match and kept until
    // discardNameAndAddress.
    if (!regions_) {
        regions_.emplace(MessageDatabaseReader::databasePath());
    }
    const QList<qsizetype> found = matcher_->matches(address, regions_->regionFor(address));
    if (found.isEmpty()) {
        return normalised;
    }
    // A card without a name must not hide the person who has one.
    qsizetype chosen = found.first();
    // found holds cache indexes and named_ runs parallel to the cache, so one index selects both
    // the flag and the entry; when no match is named, the first match stays chosen.
    for (const qsizetype index : found) {
        if (named_[static_cast<std::size_t>(index)]) {
            chosen = index;
            break;
        }
    }
    return nameAndAddress_->at(chosen).value(QStringLiteral("name"));
}

void AddressBookNameScan::buildNameAndAddress() {
    VelmoraLogger::log(QStringLiteral("CREATING NAA"), Severity::Dev);
    // The cache exists from here on even if no address book can be created, so a failed build is
    // not retried until the cache is discarded.
    nameAndAddress_.emplace();

    ABAddressBookRef book = ABAddressBook::create();
    if (!book) {
        VelmoraLogger::log(QStringLiteral("CANNOT CREATE AB"), Severity::Dev);
    }
    if (hasContactsBundle()) {
        // A failure of the bundle call or of the hook is logged, and the scan goes on with the
        // book as it is.
        try {
            ContactsBundleCall::callWithAddressBook(book);
            if (book && afterBundleCall_) {
                afterBundleCall_(book);
            }
        } catch (const std::exception& e) {
            VelmoraLogger::log(QString::fromLocal8Bit(e.what()), Severity::Critical);
        }
    }
    QStringList numbers;
    // Runs on every return, including the early one for a missing book, so the matcher always
    // exists along with the cache, built over whatever numbers were collected (none without a
    // book).
    const auto makeMatcher = qScopeGuard([&] {
        matcher_ = std::make_unique<ContactAddressMatcher>(numbers);
    });
    if (!book) {
        return;
    }
    const QList<ABPerson> people = book->copyArrayOfAllPeople();
    for (const ABPerson& person : people) {
        const QString name = displayName(person);
        // Tested on the raw composite name, since displayName turns a missing name into "Unknown".
        const bool named = !person.compositeName().isNull();
        for (const QString& phone : person.multiValue(kABPersonPhoneProperty)) {
            if (!phone.isNull()) {
                // numbers, named_ and the cache each grow by one for every kept value, so an index
                // means the same entry in all three; null values are skipped in all three.
                numbers.append(asciiNumber(phone));
                named_.push_back(named);
                nameAndAddress_->append(
                    {{QStringLiteral("number"), numbers.last()}, {QStringLiteral("name"), name}});
            }
        }
        for (const QString& email : person.multiValue(kABPersonEmailProperty)) {
            if (!email.isNull()) {
                numbers.append(email);
                named_.push_back(named);
                nameAndAddress_->append(
                    {{QStringLiteral("number"), email}, {QStringLiteral("name"), name}});
            }
        }
    }
}
