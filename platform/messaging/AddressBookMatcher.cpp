#include "platform/messaging/AddressBookMatcher.h"

#include "platform/contacts/ABAddressBook.h"
#include "platform/contacts/ContactAddressMatcher.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The people with every address of theirs in one matcher, persons in stored order and within a
// person the e-mail addresses before the phone numbers.
struct PeopleIndex {
    explicit PeopleIndex(QList<ABPerson> all) : people(std::move(all)) {
        QStringList addresses;
        for (qsizetype p = 0; p < people.size(); ++p) {
            for (const QStringList* values :
                 {&people.at(p).emailAddresses(), &people.at(p).phoneNumbers()}) {
                for (const QString& value : *values) {
                    addresses.append(value);
                    personOf.push_back(p);
                }
            }
        }
        matcher = std::make_unique<ContactAddressMatcher>(addresses);
    }

    std::optional<ABPerson> personFor(const QString& email, const QString& number,
                                      const QString& region) const {
        QList<qsizetype> found;
        if (!email.isEmpty() && email.contains(u'@')) {
            found += matcher->matches(email);
        }
        if (!number.isEmpty() && !number.contains(u'@')) {
            found += matcher->matches(number, region);
        }
        if (found.isEmpty()) {
            return std::nullopt;
        }
        std::sort(found.begin(), found.end());
        for (const qsizetype index : std::as_const(found)) {
            const ABPerson& person = people.at(personOf[static_cast<std::size_t>(index)]);
            if (!person.compositeName().isNull()) {
                return person;
            }
        }
        return people.at(personOf[static_cast<std::size_t>(found.first())]);
    }

    QList<ABPerson> people;
    std::vector<qsizetype> personOf;
    std::unique_ptr<ContactAddressMatcher> matcher;
};

// The services answer one address at a time, often hundreds in a row while a list loads; the
// people are read again only when the database file, its access or its location changes.
struct PeopleCache {
    std::mutex lock;
    QString path;
    QDateTime modified;
    qint64 size = -1;
    ABAuthorizationStatus status = ABAuthorizationStatus::NotDetermined;
    std::shared_ptr<const PeopleIndex> index;
};

std::shared_ptr<const PeopleIndex> readPeople() {
    static PeopleCache cache;
    const QString path = ABAddressBook::databasePath();
    const QFileInfo info(path);
    const ABAuthorizationStatus status = ABAddressBook::authorizationStatus();
    std::lock_guard guard(cache.lock);
    if (cache.index && cache.path == path && cache.modified == info.lastModified() &&
        cache.size == info.size() && cache.status == status) {
        return cache.index;
    }
    const ABAddressBookRef book = ABAddressBook::createWithDatabase(path);
    cache.index = book ? std::make_shared<const PeopleIndex>(book->copyArrayOfAllPeople())
                       : nullptr;
    cache.path = path;
    cache.modified = info.lastModified();
    cache.size = info.size();
    cache.status = status;
    return cache.index;
}

// The people a live Snapshot of this thread holds; absent until its first lookup.
thread_local int snapshotScopes = 0;
thread_local std::optional<std::shared_ptr<const PeopleIndex>> snapshotPeople;

// The people as this thread's live Snapshot holds them, else as the book is now.
std::shared_ptr<const PeopleIndex> currentPeople() {
    if (snapshotScopes == 0) {
        return readPeople();
    }
    if (!snapshotPeople) {
        snapshotPeople = readPeople();
    }
    return *snapshotPeople;
}

} // namespace

AddressBookMatcher::Snapshot::Snapshot() {
    // Touched first, so that a Snapshot kept in a thread_local ends before what it holds goes.
    if (snapshotScopes++ == 0) {
        snapshotPeople.reset();
    }
}

AddressBookMatcher::Snapshot::~Snapshot() {
    if (--snapshotScopes == 0) {
        snapshotPeople.reset();
    }
}
std::optional<ABPerson> AddressBookMatcher::personForAddress(const QList<ABPerson>& people,
                                                             const QString& email,
                                                             const QString& number,
                                                             const QString& region) {
    return PeopleIndex(people).personFor(email, number, region);
}

std::optional<ABPerson> AddressBookMatcher::personInAddressBook(const QString& email,
                                                                const QString& number,
                                                                const QString& region) {
    const std::shared_ptr<const PeopleIndex> index = currentPeople();
    if (!index) {
        return std::nullopt;
    }
    return index->personFor(email, number, region);
}

std::optional<QList<ABPerson>> AddressBookMatcher::allPeople() {
    const std::shared_ptr<const PeopleIndex> index = currentPeople();
    return index ? std::optional(index->people) : std::nullopt;
}
