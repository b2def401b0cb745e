/*
 * Tests ExportNameLookup, which turns a message address into a display name by a path chosen from
 * the phone's system version. oldGetNameFromAddress scans the address book into a cache read
 * through nameAndAddress. getName keeps a names pool in front of it, seen through namesPool and
 * indexOfNameInPoolForAddress. getNameFromAddress asks a messaging class on 5.x, goes through the
 * message database on 6.x and scans the address book otherwise. Each test builds a Phone sandbox
 * and reads the log lines to see which path ran and how often; the Phone destructor restores the
 * bundle variable and the messaging class registry.
 */
#include "engine/ExportNameLookup.h"

#include "platform/contacts/ABAddressBook.h"
#include "platform/messaging/MessagingClassRegistry.h"
#include "tests/common/TestSandbox.h"
#include "tests/support/LogReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

// Lets gtest print QString values in failure messages as readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}

namespace {

// Paths as seen on the phone; sandbox.phonePath maps them into the test sandbox.
const QString kAddressBook = QStringLiteral("/var/mobile/Library/AddressBook/AddressBook.sqlitedb");
const QString kMessages = QStringLiteral("/var/mobile/Library/SMS/sms.db");

// A phone of the given system version with the fixture address book (access granted), the
// fixture message database and an application bundle without the contacts bundle.
struct Phone {
    // With withAddressBook false no address-book database is built, so a lookup must do without
    // one.
    explicit Phone(const QString& version, bool withAddressBook = true)
        : sandbox(version, QStringLiteral("iPhone")) {
        QDir().mkpath(sandbox.phonePath(QStringLiteral("/var/mobile/Library/Papyrant")));
        if (withAddressBook) {
            EXPECT_TRUE(TestSandbox::buildDatabase(QStringLiteral("addressbook.sql"),
                                                   sandbox.phonePath(kAddressBook)));
        }
        EXPECT_TRUE(TestSandbox::buildDatabase(QStringLiteral("contact_names_sms6.sql"),
                                               sandbox.phonePath(kMessages)));
        // The tests grant address-book access by writing "granted" to this answer file, and deny
        // it by removing the file.
        const QString answer = ABAddressBook::accessAnswerPath();
        QDir().mkpath(QFileInfo(answer).absolutePath());
        QFile file(answer);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("granted\n");
        appBundle = sandbox.root() + QStringLiteral("/App");
        QDir().mkpath(appBundle);
        // The earlier PAPYRANT_BUNDLE value is kept so that the destructor can put it back.
        previousBundle = qgetenv("PAPYRANT_BUNDLE");
        qputenv("PAPYRANT_BUNDLE", appBundle.toUtf8());
    }
    ~Phone() {
        // Later suites of this executable find the application bundle through it.
        qputenv("PAPYRANT_BUNDLE", previousBundle);
        // Undoes any removeClass call a test made, so later tests see the full registry.
        MessagingClassRegistry::restoreDefaultClasses();
    }
    // count matches whole log lines. A line written once per lookup therefore tells how many
    // lookups took a path.
    static qsizetype count(const QString& line) { return logLines().count(line); }
    bool madeBundleCall() const {
        // This line is logged when the contacts bundle is loaded from appBundle.
        return logLines().contains(QStringLiteral("DEV:%1/Ostrel.bundle").arg(appBundle));
    }

    TestSandbox sandbox;
    QString appBundle;
    QByteArray previousBundle;
};

} // namespace

TEST(ExportNameLookup, AddressBookScanMatchesNumbersAsNumbersAndEmailsWhole) {
    Phone phone(QStringLiteral("7.1.2"));
    ExportNameLookup lookup;
    const struct {
        QString address;
        QString name;
    } cases[] = {
        {QStringLiteral("+39 333-1234567"), QStringLiteral("Maria Rossi")},
        // A number that only ends like Maria's is someone else's.
        {QStringLiteral("1234567"), QStringLiteral("1234567")},
        {QStringLiteral("maria.rossi@example.it"), QStringLiteral("Maria Rossi")},
        {QStringLiteral("5551234567"), QStringLiteral("Bob Jones")},
        {QStringLiteral("+39 02 8889990"), QStringLiteral("Unknown")},
        {QStringLiteral("+81 90-1234-5678"), QStringLiteral("優子 山田")},
        {QStringLiteral("+44 20 7946 0958"), QStringLiteral("Иванов")},
        {QStringLiteral("0501234567"), QStringLiteral("سامي حداد")},
        {QStringLiteral("lena@example.de"), QStringLiteral("Lena Vogel")},
        {QStringLiteral("bob-jones+sms@example.com"), QStringLiteral("Bob Jones")},
        {QStringLiteral("BOB-JONES+SMS@EXAMPLE.COM"), QStringLiteral("Bob Jones")},
        {QStringLiteral("jones+sms@example.com"), QStringLiteral("jonessms@example.com")},
        {QStringLiteral("+39 333 9999999"), QStringLiteral("393339999999")},
        {QStringLiteral("Maria.Rossi@example.it"), QStringLiteral("Maria Rossi")},
        // Six trailing digits are too few to name anyone.
        {QStringLiteral("234567"), QStringLiteral("234567")},
        {QStringLiteral(" - + "), QString()},
    };
    // The streamed address names the failing case.
    for (const auto& c : cases) {
        EXPECT_EQ(lookup.oldGetNameFromAddress(c.address), c.name) << c.address.toStdString();
    }
    // Sixteen lookups log the creation line once, so the address book is read only once and then
    // cached.
    EXPECT_EQ(Phone::count(QStringLiteral("DEV:CREATING NAA")), 1);
}

TEST(ExportNameLookup, CacheListsPhonesThenEmailsOfEachPersonInStoredOrder) {
    Phone phone(QStringLiteral("8.1"));
    ExportNameLookup lookup;
    // The cache does not exist until the first oldGetNameFromAddress. Any address builds it, even
    // one such as "000" that names nobody.
    EXPECT_FALSE(lookup.nameAndAddress().has_value());
    lookup.oldGetNameFromAddress(QStringLiteral("000"));
    ASSERT_TRUE(lookup.nameAndAddress().has_value());
    QStringList numbers;
    QStringList names;
    // Each cache entry is a map with "number" and "name" keys; for every card, its phone numbers
    // come before its emails.
    for (const auto& entry : *lookup.nameAndAddress()) {
        numbers << entry.value(QStringLiteral("number"));
        names << entry.value(QStringLiteral("name"));
    }
    EXPECT_EQ(numbers, QStringList({
                           QStringLiteral("+39 06 5551234"),
                           QStringLiteral("333 1234567"),
                           QStringLiteral("maria.rossi@example.it"),
                           QStringLiteral("(555) 123-4567"),
                           QStringLiteral("bob-jones+sms@example.com"),
                           QStringLiteral("+39 02 8889990"),
                           QStringLiteral("+81 90-1234-5678"),
                           QStringLiteral("yuko@example.jp"),
                           QStringLiteral("+44 20 7946 0958"),
                           QStringLiteral("0501234567"),
                           QStringLiteral("lena@example.de"),
                       }));
    // Entry 5 is a card without a name, whose name reads "Unknown".
    EXPECT_EQ(names.mid(5, 2),
              QStringList({QStringLiteral("Unknown"), QStringLiteral("優子 山田")}));
    // On 8.1, building the cache loads the contacts bundle.
    EXPECT_TRUE(phone.madeBundleCall());
}

TEST(ExportNameLookup, ShortNumbersNameOnlyThemselvesAndFormattedNumbersTheirDigits) {
    Phone phone(QStringLiteral("7.0"));
    QFile extra(phone.sandbox.root() + QStringLiteral("/extra.sql"));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    // Extra cards: two share the short number 112, one holds a punctuated number and one an email
    // with a hyphen.
    extra.write("INSERT INTO ABPerson (ROWID, First, Last) VALUES (20, 'Emergency', NULL), "
                "(21, 'Carabinieri', NULL), (22, 'Dana', 'Park'), (23, 'Ann', 'Bee');\n"
                "INSERT INTO ABMultiValue (UID, record_id, property, value) VALUES "
                "(40, 20, 3, '112'), (41, 21, 3, '112'), (42, 22, 3, '(919) 579-0479'), "
                "(43, 23, 4, 'a-b@x.org');\n");
    extra.close();
    QFile fixture(TestSandbox::fixture(QStringLiteral("addressbook.sql")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QFile combined(phone.sandbox.root() + QStringLiteral("/combined.sql"));
    ASSERT_TRUE(combined.open(QIODevice::WriteOnly));
    combined.write(fixture.readAll());
    ASSERT_TRUE(extra.open(QIODevice::ReadOnly));
    combined.write(extra.readAll());
    combined.close();
    // Rebuilds the address book at the same phone path from the base script followed by the extra
    // rows.
    ASSERT_TRUE(
        TestSandbox::buildDatabase(combined.fileName(), phone.sandbox.phonePath(kAddressBook)));

    ExportNameLookup lookup;
    const struct {
        QString address;
        QString name;
    } cases[] = {
        {QStringLiteral("+49 30 112 555"), QStringLiteral("4930112555")},
        {QStringLiteral("112"), QStringLiteral("Emergency")},
        {QStringLiteral("+19195790479"), QStringLiteral("Dana Park")},
        {QStringLiteral("919.579.0479"), QStringLiteral("Dana Park")},
        {QStringLiteral("a-b@x.org"), QStringLiteral("Ann Bee")},
        {QStringLiteral("ab@x.org"), QStringLiteral("ab@x.org")},
        {QStringLiteral("+39 333 1234567"), QStringLiteral("Maria Rossi")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lookup.oldGetNameFromAddress(c.address), c.name) << c.address.toStdString();
    }
}

TEST(ExportNameLookup, GetNameAnswersARepeatedAddressFromTheNamesCache) {
    Phone phone(QStringLiteral("7.1"));
    ExportNameLookup lookup;
    // The second call with the same address is answered from the pool, as the single log line
    // checked below shows.
    EXPECT_EQ(lookup.getName(QStringLiteral("+39 333 1234567")), QStringLiteral("Maria Rossi"));
    EXPECT_EQ(lookup.getName(QStringLiteral("+39 333 1234567")), QStringLiteral("Maria Rossi"));
    // An unmatched address is pooled too, with its stripped form as the name.
    EXPECT_EQ(lookup.getName(QStringLiteral("+1 555 0000")), QStringLiteral("15550000"));
    // The logged address is cut by loggedAddress: 15 characters times 3/4 keep 11, "+39 333 123".
    EXPECT_EQ(Phone::count(QStringLiteral("DEV:Looking name for +39 333 123")), 1);
    ASSERT_EQ(lookup.namesPool().size(), 2);
    EXPECT_EQ(lookup.namesPool()[1],
              (ExportNameLookup::Entry{{QStringLiteral("address"), QStringLiteral("+1 555 0000")},
                                       {QStringLiteral("name"), QStringLiteral("15550000")}}));
    EXPECT_EQ(lookup.indexOfNameInPoolForAddress(QStringLiteral("+1 555 0000")), 1);
    // The pool is searched by whole address, so a prefix of a pooled address gives -1.
    EXPECT_EQ(lookup.indexOfNameInPoolForAddress(QStringLiteral("+1 555 000")), -1);
}

TEST(ExportNameLookup, LogsOnlyTheFirstThreeQuartersOfAnAddress) {
    const struct {
        const char* address;
        const char* logged;
    } cases[] = {
        {"abc", "ab"}, {"a", ""}, {"", ""}, {"+393331234567", "+39333123"}, {"abcd", "abc"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ExportNameLookup::loggedAddress(QString::fromLatin1(c.address)),
                  QString::fromLatin1(c.logged))
            << c.address;
    }
    // An over-long one (a hostile handle id of a megabyte) is cut short and its length told.
    EXPECT_EQ(ExportNameLookup::loggedAddress(QString(1 << 20, u'7')),
              QString(256, u'7') + QStringLiteral("... (786432 characters)"));
}

TEST(ExportNameLookup, Generation5AsksTheSMSServiceAndKeepsTheAddressWithoutIt) {
    Phone phone(QStringLiteral("5.1.1"));
    ExportNameLookup lookup;
    // On 5.x the name comes from the class registered as CKSMSService.
    EXPECT_EQ(lookup.getNameFromAddress(QStringLiteral("+39 333-1234567")),
              QStringLiteral("Maria Rossi"));
    // An entity without a name returns the address exactly as given, not in stripped form.
    EXPECT_EQ(lookup.getNameFromAddress(QStringLiteral("+39 02 8889990")),
              QStringLiteral("+39 02 8889990"))
        << "an entity without a name";
    // The version line is logged once per call, so two calls give 2.
    EXPECT_EQ(Phone::count(QStringLiteral("DEV:We are on iOS 5")), 2);

    // With the class gone, the lookup returns the address as given and never falls back to
    // scanning the address book.
    MessagingClassRegistry::removeClass(QStringLiteral("CKSMSService"));
    EXPECT_EQ(lookup.getNameFromAddress(QStringLiteral("+39 333-1234567")),
              QStringLiteral("+39 333-1234567"));
    EXPECT_FALSE(lookup.nameAndAddress().has_value()) << "the address book is not scanned";
}

TEST(ExportNameLookup, Generation6FindsTheNameThroughTheMessageDatabase) {
    Phone phone(QStringLiteral("6.1.3"));
    ExportNameLookup lookup;
    EXPECT_EQ(lookup.getNameFromAddress(QStringLiteral("+393331234567")),
              QStringLiteral("Maria Rossi"));
    // The handle row for the address is found first, then one of its messages; the test accepts
    // either logged message ROWID.
    EXPECT_TRUE(logLines().contains(QStringLiteral("DEV:HANDLE_ID:1")));
    EXPECT_TRUE(logLines().contains(QStringLiteral("DEV:ROWID:10")) ||
                logLines().contains(QStringLiteral("DEV:ROWID:13")));
    // The handle is found even though the address differs from the stored one only in case.
    EXPECT_EQ(lookup.getNameFromAddress(QStringLiteral("BOB-JONES+SMS@EXAMPLE.COM")),
              QStringLiteral("Bob Jones"))
        << "the handle is found without regard to case";

    const struct {
        const char* address;
        const char* why;
    } unnamed[] = {{"+15550000000", "nobody in the address book"},
                   {"+390000000", "a handle without messages"},
                   {"+39 333 1234567", "no handle"}};
    for (const auto& c : unnamed) {
        EXPECT_EQ(lookup.getNameFromAddress(QString::fromLatin1(c.address)),
                  QString::fromLatin1(c.address))
            << c.why;
    }
    // Five calls so far (two named, three unnamed), each logging the version line once.
    EXPECT_EQ(Phone::count(QStringLiteral("DEV:We are on iOS 6")), 5);
    // The message-database path never loads the contacts bundle.
    EXPECT_FALSE(phone.madeBundleCall());

    // Both a missing message class and a missing database file leave the address unchanged.
    MessagingClassRegistry::removeClass(QStringLiteral("CKIMDBMessage"));
    EXPECT_EQ(lookup.getNameFromAddress(QStringLiteral("+393331234567")),
              QStringLiteral("+393331234567"));
    MessagingClassRegistry::restoreDefaultClasses();
    QFile::remove(phone.sandbox.phonePath(kMessages));
    EXPECT_EQ(lookup.getNameFromAddress(QStringLiteral("+393331234567")),
              QStringLiteral("+393331234567"));
}

TEST(ExportNameLookup, OtherGenerationsScanTheAddressBookWithoutTheBundleCall) {
    // Versions outside 5.x and 6.x, newer or older, take the same path: they log the iOS 4 line
    // once and scan the address book.
    for (const char* version : {"4.3.3", "9.0", "3.1"}) {
        Phone phone(QString::fromLatin1(version));
        ExportNameLookup lookup;
        EXPECT_EQ(lookup.getNameFromAddress(QStringLiteral("+39 333 1234567")),
                  QStringLiteral("Maria Rossi"))
            << version;
        EXPECT_EQ(Phone::count(QStringLiteral("DEV:We are on iOS 4")), 1) << version;
        EXPECT_FALSE(phone.madeBundleCall()) << version;
    }
}

TEST(ExportNameLookup, WithoutAnAddressBookTheBundleIsStillCalledAndAddressesComeBackNormalised) {
    Phone phone(QStringLiteral("7.1"), false);
    ExportNameLookup lookup;
    // With no address-book file, addresses come back stripped to their digits.
    EXPECT_EQ(lookup.getName(QStringLiteral("+39 333 1234567")), QStringLiteral("393331234567"));
    EXPECT_EQ(lookup.getName(QStringLiteral("+44 20 7946 0958")), QStringLiteral("442079460958"));
    EXPECT_EQ(Phone::count(QStringLiteral("DEV:CANNOT CREATE AB")), 1);
    EXPECT_TRUE(phone.madeBundleCall());
    // The cache is built, but empty, which sets it apart from a lookup that never built one.
    ASSERT_TRUE(lookup.nameAndAddress().has_value());
    EXPECT_TRUE(lookup.nameAndAddress()->isEmpty());
}

TEST(ExportNameLookup, WithoutAccessTheCacheStaysEmptyForTheScreen) {
    Phone phone(QStringLiteral("7.1"));
    QFile::remove(ABAddressBook::accessAnswerPath());
    ExportNameLookup lookup;
    // With access denied the cache is built empty, so the address comes back stripped.
    EXPECT_EQ(lookup.oldGetNameFromAddress(QStringLiteral("+39 333 1234567")),
              QStringLiteral("393331234567"));

    QFile file(ABAddressBook::accessAnswerPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("granted\n");
    file.close();
    // Access is decided once, when the cache is built; granting it later does not affect this
    // lookup object.
    EXPECT_EQ(lookup.oldGetNameFromAddress(QStringLiteral("+39 333 1234567")),
              QStringLiteral("393331234567"))
        << "the cache is never rebuilt";
    EXPECT_EQ(ExportNameLookup().oldGetNameFromAddress(QStringLiteral("+39 333 1234567")),
              QStringLiteral("Maria Rossi"))
        << "a later screen sees the access";
}

// Cards in national form name the handles the phone recorded in its region, in either form;
// of several cards on one number, one with a name wins.
TEST(ExportNameLookup, NationalCardsNameTheirHandlesAndNamedCardsWin) {
    Phone phone(QStringLiteral("7.1"));
    // runSql adds the national-form cards to the address book the Phone built, and
    // sms_national.sql supplies the handles recorded in the phone's region.
    ASSERT_TRUE(TestSandbox::runSql(QStringLiteral("addressbook_national.sql"),
                                    phone.sandbox.phonePath(kAddressBook)));
    ASSERT_TRUE(TestSandbox::buildDatabase(QStringLiteral("sms_national.sql"),
                                           phone.sandbox.phonePath(kMessages)));
    ExportNameLookup lookup;
    const struct {
        QString address;
        QString name;
    } cases[] = {
        {QStringLiteral("+261320000001"), QStringLiteral("Andrea")},
        {QStringLiteral("0320000001"), QStringLiteral("Andrea")},
        {QStringLiteral("+261334140286"), QStringLiteral("Hery Rakoto")},
        {QStringLiteral("0334140286"), QStringLiteral("Hery Rakoto")},
        {QStringLiteral("+261354140286"), QStringLiteral("261354140286")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lookup.getName(c.address), c.name) << c.address.toStdString();
    }
}
