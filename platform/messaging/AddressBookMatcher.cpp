#include "platform/messaging/AddressBookMatcher.h"

#include "platform/contacts/ABAddressBook.h"

#include <QDateTime>
#include <QFileInfo>
#include <mutex>

namespace {

QString digitsOf(const QString& number) {
    QString digits;
    for (const QChar c : number) {
        const int value = c.digitValue();
        if (value >= 0) {
            digits.append(QChar(u'0' + value));
        }
    }
    return digits;
}

constexpr qsizetype kShortestSuffixMatch = 7;

// The services answer one address at a time, often hundreds in a row while a list loads; the
// people are read again only when the database file, its access or its location changes.
struct PeopleCache {
    std::mutex lock;
    QString path;
    QDateTime modified;
    qint64 size = -1;
    ABAuthorizationStatus status = ABAuthorizationStatus::NotDetermined;
    std::optional<QList<ABPerson>> people;
};

std::optional<QList<ABPerson>> readPeople() {
    static PeopleCache cache;
    const QString path = ABAddressBook::databasePath();
    const QFileInfo info(path);
    const ABAuthorizationStatus status = ABAddressBook::authorizationStatus();
    std::lock_guard guard(cache.lock);
    if (cache.people && cache.path == path && cache.modified == info.lastModified() &&
        cache.size == info.size() && cache.status == status) {
        return cache.people;
    }
    const ABAddressBookRef book = ABAddressBook::createWithDatabase(path);
    cache.people = book ? std::optional(book->copyArrayOfAllPeople()) : std::nullopt;
    cache.path = path;
    cache.modified = info.lastModified();
    cache.size = info.size();
    cache.status = status;
    return cache.people;
}

// The people a live Snapshot of this thread holds; absent until its first lookup.
thread_local int snapshotScopes = 0;
thread_local std::optional<std::optional<QList<ABPerson>>> snapshotPeople;

} // namespace

AddressBookMatcher::Snapshot::Snapshot() {
    ++snapshotScopes;
}

AddressBookMatcher::Snapshot::~Snapshot() {
    if (--snapshotScopes == 0) {
        snapshotPeople.reset();
    }
}

bool AddressBookMatcher::emailMatches(const QString& stored, const QString& address) {
    const QString a = stored.trimmed();
    return !a.isEmpty() && a.contains(u'@') &&
           a.compare(address.trimmed(), Qt::CaseInsensitive) == 0;
}

bool AddressBookMatcher::phoneMatches(const QString& stored, const QString& address) {
    if (stored.contains(u'@') || address.contains(u'@')) {
        return false;
    }
    const QString a = digitsOf(stored);
    const QString b = digitsOf(address);
    if (a.isEmpty() || b.isEmpty()) {
        return false;
    }
    if (a == b) {
        return true;
    }
    const QString& shorter = a.size() < b.size() ? a : b;
    const QString& longer = a.size() < b.size() ? b : a;
    return shorter.size() >= kShortestSuffixMatch && longer.endsWith(shorter);
}

std::optional<ABPerson> AddressBookMatcher::personForAddress(const QList<ABPerson>& people,
                                                             const QString& email,
                                                             const QString& number) {
    for (const ABPerson& person : people) {
        for (const QString& stored : person.emailAddresses()) {
            if (!email.isEmpty() && emailMatches(stored, email)) {
                return person;
            }
        }
        for (const QString& stored : person.phoneNumbers()) {
            if (!number.isEmpty() && phoneMatches(stored, number)) {
                return person;
            }
        }
    }
    return std::nullopt;
}

std::optional<ABPerson> AddressBookMatcher::personInAddressBook(const QString& email,
                                                                const QString& number) {
    const std::optional<QList<ABPerson>> people = allPeople();
    if (!people) {
        return std::nullopt;
    }
    return personForAddress(*people, email, number);
}

std::optional<QList<ABPerson>> AddressBookMatcher::allPeople() {
    if (snapshotScopes == 0) {
        return readPeople();
    }
    if (!snapshotPeople) {
        snapshotPeople = readPeople();
    }
    return *snapshotPeople;
}
