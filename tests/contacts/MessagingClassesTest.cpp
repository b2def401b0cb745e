/*
 * Checks the messaging classes that name SMS and iMessage addresses from the address book, inside
 * a sandboxed phone of generation 6.1. The fixture builds the address book and the message
 * database from SQL fixtures at their phone paths and records contacts access as granted, so each
 * lookup reads real rows. Classes come by name from a process-wide registry. Tests that remove a
 * class rely on TearDown to restore the defaults for later tests. The last tests drive the address
 * book matcher directly: its per-thread snapshot and its rules for comparing numbers and emails.
 */
#include "platform/contacts/ABAddressBook.h"
#include "platform/messaging/AddressBookMatcher.h"
#include "platform/messaging/CKIMDBMessageClass.h"
#include "platform/messaging/CKSMSServiceClass.h"
#include "platform/messaging/IMPersonClass.h"
#include "platform/messaging/MessagingClassRegistry.h"
#include "tests/common/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <thread>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}

namespace {

// A device of the given generation with the fixture address book and message database, and
// access to the contacts already granted.
class MessagingClasses : public ::testing::Test {
protected:
    void SetUp() override {
        // Both databases are built before any class is used, and ASSERT stops the test at once if
        // either fixture cannot be built.
        ASSERT_TRUE(TestSandbox::buildDatabase(
            QStringLiteral("addressbook.sql"),
            sandbox.phonePath(
                QStringLiteral("/var/mobile/Library/AddressBook/AddressBook.sqlitedb"))));
        ASSERT_TRUE(TestSandbox::buildDatabase(
            QStringLiteral("contact_names_sms6.sql"),
            sandbox.phonePath(QStringLiteral("/var/mobile/Library/SMS/sms.db"))));
        // Writing "granted" to the stored answer file counts as access already given, so no access
        // prompt is raised during these tests.
        const QString answer = ABAddressBook::accessAnswerPath();
        QDir().mkpath(QFileInfo(answer).absolutePath());
        QFile file(answer);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("granted\n");
    }
    // The registry is process-wide, so a class removed in one test would otherwise stay missing in
    // every later test.
    void TearDown() override { MessagingClassRegistry::restoreDefaultClasses(); }

    // The version string picks generation 6.1, which decides which classes and schema the code
    // under test expects.
    TestSandbox sandbox{QStringLiteral("6.1"), QStringLiteral("iPhone")};
};

// Goes through the registry and the shared service as production code does, and returns "<no
// entity>" when no entity comes back. This keeps "no entity" apart from an entity whose name is
// null.
QString smsName(const QString& address) {
    const auto service =
        MessagingClassRegistry::lookUp<CKSMSServiceClass>(QStringLiteral("CKSMSService"))
            ->sharedSMSService();
    const auto entity = service->copyEntityForAddressString(address);
    return entity ? entity->name() : QStringLiteral("<no entity>");
}

} // namespace

TEST_F(MessagingClasses, LookupFindsTheStandInsUntilAClassIsRemoved) {
    for (const char* name : {"CKSMSService", "CKIMDBMessage", "IMPerson"}) {
        const auto cls = MessagingClassRegistry::classNamed(QString::fromLatin1(name));
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_EQ(cls->className(), QString::fromLatin1(name));
    }
    // An unknown name gives nullptr rather than a placeholder class.
    EXPECT_EQ(MessagingClassRegistry::classNamed(QStringLiteral("NSNothing")), nullptr);
    // lookUp checks the kind as well as the name, so a registered class of another type also gives
    // nullptr.
    EXPECT_EQ(MessagingClassRegistry::lookUp<IMPersonClass>(QStringLiteral("CKSMSService")),
              nullptr)
        << "a class of another kind is not returned as this kind";

    // Removing one class leaves the others registered, and restoreDefaultClasses brings it back
    // within the same test.
    MessagingClassRegistry::removeClass(QStringLiteral("IMPerson"));
    EXPECT_EQ(MessagingClassRegistry::classNamed(QStringLiteral("IMPerson")), nullptr);
    EXPECT_NE(MessagingClassRegistry::classNamed(QStringLiteral("CKSMSService")), nullptr);
    MessagingClassRegistry::restoreDefaultClasses();
    EXPECT_NE(MessagingClassRegistry::classNamed(QStringLiteral("IMPerson")), nullptr);
}

// One person is found from the number with or without country code and spacing, and from the email
// in other letter case. The entry with a null QString is a person found without a name, while "<no
// entity>" means nothing matched, so short "4567" and unknown addresses find no one.
TEST_F(MessagingClasses, SMSServiceNamesAddressesFromTheAddressBook) {
    const struct {
        const char* address;
        QString name;
    } cases[] = {
        {"+39 333 1234567", QStringLiteral("Maria Rossi")},
        {"3331234567", QStringLiteral("Maria Rossi")},
        {"+1 (555) 123-4567", QStringLiteral("Bob Jones")},
        {"MARIA.ROSSI@example.it", QStringLiteral("Maria Rossi")},
        {"+442079460958", QStringLiteral("Иванов")},
        {"0501234567", QStringLiteral("سامي حداد")},
        {"+39 02 8889990", QString()},
        {"4567", QStringLiteral("<no entity>")},
        {"+39 333 7654321", QStringLiteral("<no entity>")},
        {"nobody@example.com", QStringLiteral("<no entity>")},
    };
    for (const auto& c : cases) {
        const QString name = smsName(QString::fromUtf8(c.address));
        EXPECT_EQ(name, c.name) << c.address;
        // QString compares null and empty as equal, so nullness is checked on its own to keep
        // "found without a name" apart from an empty name.
        EXPECT_EQ(name.isNull(), c.name.isNull()) << c.address;
    }
}

TEST_F(MessagingClasses, MessageKnowsItsCorrespondentsName) {
    const auto cls =
        MessagingClassRegistry::lookUp<CKIMDBMessageClass>(QStringLiteral("CKIMDBMessage"));
    ASSERT_NE(cls, nullptr);
    // Record 13 is the message whose handle is the stored "+393331234567", and its person name
    // comes from the address book.
    const auto maria = cls->initWithRecordID(13);
    ASSERT_NE(maria, nullptr);
    EXPECT_EQ(maria->handleAddress(), QStringLiteral("+393331234567"));
    EXPECT_EQ(maria->personName(), QStringLiteral("Maria Rossi"));
    ASSERT_NE(cls->initWithRecordID(11), nullptr);
    EXPECT_EQ(cls->initWithRecordID(11)->personName(), QStringLiteral("Bob Jones"));
    ASSERT_NE(cls->initWithRecordID(12), nullptr);
    // Record 12 exists but its correspondent has no name in the book, so personName is null rather
    // than missing.
    EXPECT_TRUE(cls->initWithRecordID(12)->personName().isNull());
    EXPECT_EQ(cls->initWithRecordID(99), nullptr);

    // Once the message database is gone, even a record id that exists in the fixture yields
    // nullptr instead of a stale message.
    QFile::remove(sandbox.phonePath(QStringLiteral("/var/mobile/Library/SMS/sms.db")));
    EXPECT_EQ(cls->initWithRecordID(10), nullptr);
}

TEST_F(MessagingClasses, IMPersonFindsAPersonByEmailOrNumber) {
    const auto cls = MessagingClassRegistry::lookUp<IMPersonClass>(QStringLiteral("IMPerson"));
    ASSERT_NE(cls, nullptr);
    // Empty first, last and other names leave only the address, passed both as email and as
    // number, to pick the person.
    const QString empty = QStringLiteral("");
    const auto find = [&](const QString& address) {
        return cls->existingABPersonWithFirstName(empty, empty, empty, address, address);
    };
    ASSERT_NE(find(QStringLiteral("yuko@example.jp")), nullptr);
    // The same person is found by email and by number.
    EXPECT_EQ(find(QStringLiteral("yuko@example.jp"))->displayName(), QStringLiteral("優子 山田"));
    ASSERT_NE(find(QStringLiteral("+81 90 1234 5678")), nullptr);
    EXPECT_EQ(find(QStringLiteral("+81 90 1234 5678"))->displayName(), QStringLiteral("優子 山田"));
    EXPECT_EQ(find(QStringLiteral("someone@example.org")), nullptr);
}

// A list of thousands of conversations names them all from one look at the book; outside such
// a run every lookup sees the book as it is now.
TEST_F(MessagingClasses, ASnapshotKeepsThePeopleItFirstFoundUntilItEnds) {
    const QString book =
        sandbox.phonePath(QStringLiteral("/var/mobile/Library/AddressBook/AddressBook.sqlitedb"));
    const QString yuko = QStringLiteral("yuko@example.jp");
    {
        // The snapshot lives for this scope, and lookups on this thread inside it reuse the people
        // it first found.
        const AddressBookMatcher::Snapshot snapshot;
        ASSERT_TRUE(AddressBookMatcher::personInAddressBook(yuko, yuko).has_value());
        // With the book file deleted, any hit that follows can only come from the snapshot.
        ASSERT_TRUE(QFile::remove(book));
        {
            // A nested snapshot keeps the outer one's people rather than reading the now missing
            // file.
            const AddressBookMatcher::Snapshot nested;
            EXPECT_TRUE(AddressBookMatcher::personInAddressBook(yuko, yuko).has_value());
        }
        EXPECT_TRUE(AddressBookMatcher::personInAddressBook(yuko, yuko).has_value());
        // Another thread is not in this thread's run.
        bool elsewhere = true;
        // The thread has no snapshot of its own, so it reads the deleted book and finds no one.
        std::thread([&] {
            elsewhere = AddressBookMatcher::personInAddressBook(yuko, yuko).has_value();
        }).join();
        EXPECT_FALSE(elsewhere);
    }
    // After the snapshot's scope ends, this thread also reads the book as it is now, and finds
    // nothing.
    EXPECT_FALSE(AddressBookMatcher::personInAddressBook(yuko, yuko).has_value());
}

// Phone numbers match on their digits regardless of spacing and punctuation; per the table, a
// seven-digit local number matches its prefixed form but "112" does not match "+39112". Emails
// match regardless of letter case, empty strings match nothing, and digits inside an email are not
// read as a phone number.
TEST(AddressBookMatcher, ComparesPhoneDigitsAndEmailsWithoutCase) {
    const struct {
        const char* stored;
        const char* address;
        bool matches;
    } cases[] = {
        {"333 1234567", "+393331234567", true},
        {"(555) 123-4567", "5551234567", true},
        {"112", "+39112", false},
        {"1234567", "+11234567", true},
        {"a@b.example", "A@B.EXAMPLE", true},
        {"a@b.example", "a@b.examplex", false},
        {"", "", false},
        {"3331234567", "a3331234567@x.example", false},
    };
    for (const auto& c : cases) {
        const QString stored = QString::fromUtf8(c.stored);
        const QString address = QString::fromUtf8(c.address);
        // Either matcher is enough for a match, so each row states the combined result for its
        // pair.
        EXPECT_EQ(AddressBookMatcher::phoneMatches(stored, address) ||
                      AddressBookMatcher::emailMatches(stored, address),
                  c.matches)
            << c.stored << " / " << c.address;
    }
}
