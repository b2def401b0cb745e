/*
 * Checks how conversation names are looked up on each generation, including the contacts access
 * request, its remembered answer and the refusal warning. ListPhone sets up a sandboxed phone with
 * the fixture address book and an empty app bundle. It installs a scripted access prompt that
 * counts how often it is asked, and records every refusal alert. Access answers come back
 * asynchronously through the main queue, so tests wait for log lines or alerts instead of checking
 * at once. The phone's destructor resets the prompt, the bundle variable and the class registry,
 * which are shared across the process.
 */
#include "conversations/ConversationNameLookup.h"

#include "platform/contacts/ABAddressBook.h"
#include "platform/foundation/MainQueue.h"
#include "platform/messaging/MessagingClassRegistry.h"
#include "tests/common/TestSandbox.h"
#include "tests/support/LogReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}

namespace {

const QString kAddressBook = QStringLiteral("/var/mobile/Library/AddressBook/AddressBook.sqlitedb");

// A phone with the fixture address book and no contacts bundle; the user answers the access
// question with `answer` (no question is asked when `answer` is not set).
struct ListPhone {
    // The bundle variable points at an empty directory, so no contacts bundle is found. With no
    // answer set, no prompt is installed and access must come from the stored answer file.
    ListPhone(const QString& version, std::optional<bool> answer, bool withAddressBook = true)
        : sandbox(version, QStringLiteral("iPhone")) {
        QDir().mkpath(sandbox.phonePath(QStringLiteral("/var/mobile/Library/Papyrant")));
        if (withAddressBook) {
            EXPECT_TRUE(TestSandbox::buildDatabase(QStringLiteral("addressbook.sql"),
                                                   sandbox.phonePath(kAddressBook)));
        }
        const QString appBundle = sandbox.root() + QStringLiteral("/App");
        QDir().mkpath(appBundle);
        qputenv("PAPYRANT_BUNDLE", appBundle.toUtf8());
        if (answer) {
            // The prompt counts each question and replies at once with the preset answer; the
            // reply's type comes from ABAddressBook.
            ABAddressBook::setAccessPrompt([this, granted = *answer](const QString&, auto reply) {
                ++asked;
                reply(granted);
            });
        }
        lookup.setRefusalAlert(
            [this](const QString& title, const QString& message, const QString& button) {
                alerts << title + u'|' + message + u'|' + button;
                alertOnMainThread = MainQueue::isMainThread();
            });
    }
    // The prompt, the bundle variable and the registry outlive the phone, so each is reset here
    // for the next test.
    ~ListPhone() {
        ABAddressBook::setAccessPrompt({});
        qunsetenv("PAPYRANT_BUNDLE");
        MessagingClassRegistry::restoreDefaultClasses();
    }
    // Writing "granted" to the stored answer file gives access without asking, which is why tests
    // that call it never set a prompt.
    void grantAccess() {
        QDir().mkpath(QFileInfo(ABAddressBook::accessAnswerPath()).absolutePath());
        QFile file(ABAddressBook::accessAnswerPath());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("granted\n");
    }
    static bool logged(const QString& line) { return logLines().contains(line); }

    TestSandbox sandbox;
    ConversationNameLookup lookup;
    int asked = 0;
    QStringList alerts;
    bool alertOnMainThread = false;
};

const QString kRefusal = QStringLiteral(
    "Warning|You did not allow the app to access your contacts, no names can be retrieved in "
    "this way. Enable it in the settings App under Privacy.|OK");

} // namespace

TEST(ConversationNameLookup, RefusedAccessLeavesAddressesNormalisedAndShowsTheWarning) {
    ListPhone phone(QStringLiteral("7.1.2"), false);
    // Before any answer, a number comes back as its digits alone, "+39 333-1234567" giving
    // "393331234567", and an iMessage address comes back unchanged.
    EXPECT_EQ(phone.lookup.oldGetNameFromAddress(QStringLiteral("+39 333-1234567")),
              QStringLiteral("393331234567"));
    EXPECT_EQ(phone.lookup.getNameFromMadridAddress(QStringLiteral("maria.rossi@example.it")),
              QStringLiteral("maria.rossi@example.it"));
    EXPECT_TRUE(phone.alerts.isEmpty()) << "the answer waits for the interface thread";

    // The refusal is logged first; the alert follows on the main thread and may come later.
    ASSERT_TRUE(waitUntil([&] { return ListPhone::logged(QStringLiteral("SEVERE:AB DENIED")); }));
    ASSERT_TRUE(waitUntil([&] { return !phone.alerts.isEmpty(); }));
    EXPECT_EQ(phone.alerts, QStringList({kRefusal}));
    EXPECT_TRUE(phone.alertOnMainThread);
    EXPECT_EQ(phone.asked, 1);
    EXPECT_TRUE(ListPhone::logged(QStringLiteral("Looking iname for maria.rossi@exam")));

    // The next build of the list asks again (the remembered refusal answers) and warns again.
    phone.lookup.discardNameAndAddress();
    phone.lookup.oldGetNameFromAddress(QStringLiteral("+39 333-1234567"));
    ASSERT_TRUE(waitUntil([&] { return phone.alerts.size() == 2; }));
    EXPECT_EQ(phone.asked, 1);
}

TEST(ConversationNameLookup, GrantedAccessNamesOnlyLaterBuilds) {
    ListPhone phone(QStringLiteral("8.1"), true);
    // Access is granted asynchronously, so the first build still has no names and gives the
    // digits.
    EXPECT_EQ(phone.lookup.oldGetNameFromAddress(QStringLiteral("+39 333 1234567")),
              QStringLiteral("393331234567"));
    ASSERT_TRUE(waitUntil([&] { return ListPhone::logged(QStringLiteral("AB OK")); }));
    EXPECT_EQ(phone.lookup.oldGetNameFromAddress(QStringLiteral("+39 333 1234567")),
              QStringLiteral("393331234567"))
        << "the cache of this build stays as it was";

    // Only a build that starts after the grant resolves names, and every build logs "AB OK", so
    // two lines are expected.
    phone.lookup.discardNameAndAddress();
    EXPECT_EQ(phone.lookup.oldGetNameFromAddress(QStringLiteral("+39 333 1234567")),
              QStringLiteral("Maria Rossi"));
    EXPECT_EQ(phone.lookup.getNameFromMadridAddress(QStringLiteral("lena@example.de")),
              QStringLiteral("Lena Vogel"));
    ASSERT_TRUE(waitUntil([&] { return logLines().count(QStringLiteral("AB OK")) == 2; }));
    EXPECT_TRUE(phone.alerts.isEmpty());
}

TEST(ConversationNameLookup, AnAnswerThatCannotBeKeptIsLoggedAsAnErrorWithoutAlert) {
    ListPhone phone(QStringLiteral("7.0"), false);
    // A plain file put where the answer's folder should be leaves the answer unable to be stored.
    const QString folder = QFileInfo(ABAddressBook::accessAnswerPath()).absolutePath();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // The failure to keep the answer is logged as critical; it is neither treated as a refusal nor
    // followed by an alert.
    phone.lookup.oldGetNameFromAddress(QStringLiteral("+39 333 1234567"));
    ASSERT_TRUE(waitUntil([&] {
        return ListPhone::logged(QStringLiteral("CRITICAL:ERROR REQUIRING AB PERMISSION"));
    }));
    EXPECT_FALSE(ListPhone::logged(QStringLiteral("SEVERE:AB DENIED")));
    EXPECT_TRUE(phone.alerts.isEmpty());
}

TEST(ConversationNameLookup, Generation6NamesSMSByTheScanAndIMessageByIMPerson) {
    ListPhone phone(QStringLiteral("6.1"), std::nullopt);
    phone.grantAccess();
    // On generation 6, SMS addresses are named by scanning the book and iMessage addresses through
    // the IMPerson class.
    EXPECT_EQ(phone.lookup.oldGetNameFromAddress(QStringLiteral("+81 90-1234-5678")),
              QStringLiteral("優子 山田"));
    EXPECT_EQ(phone.lookup.getNameFromMadridAddress(QStringLiteral("yuko@example.jp")),
              QStringLiteral("優子 山田"));
    // An address with no person, and a person with no display name, both give back the address
    // exactly as passed.
    EXPECT_EQ(phone.lookup.getNameFromMadridAddress(QStringLiteral("+1 555-000 0000")),
              QStringLiteral("+1 555-000 0000"))
        << "no person: the address unchanged";
    EXPECT_EQ(phone.lookup.getNameFromMadridAddress(QStringLiteral("+39 02 8889990")),
              QStringLiteral("+39 02 8889990"))
        << "a person without a display name";
    ASSERT_TRUE(waitUntil([&] { return ListPhone::logged(QStringLiteral("AB OK")); }));

    // Without IMPerson, even a known email falls back to itself.
    MessagingClassRegistry::removeClass(QStringLiteral("IMPerson"));
    EXPECT_EQ(phone.lookup.getNameFromMadridAddress(QStringLiteral("yuko@example.jp")),
              QStringLiteral("yuko@example.jp"));
}

TEST(ConversationNameLookup, Generation5NeverAsksForAccess) {
    ListPhone phone(QStringLiteral("5.1.1"), false);
    // Generation 5 names through the CKSMSService and IMPerson classes, which read the book
    // without any access request.
    EXPECT_EQ(phone.lookup.getNameFromAddress(QStringLiteral("+39 333-1234567")),
              QStringLiteral("Maria Rossi"));
    EXPECT_EQ(phone.lookup.getNameFromMadridAddress(QStringLiteral("bob-jones+sms@example.com")),
              QStringLiteral("Bob Jones"));
    EXPECT_TRUE(ListPhone::logged(QStringLiteral("DEV:We are on iOS 5")));

    // With both classes removed, each address comes back unchanged and no name-and-address cache
    // is built.
    MessagingClassRegistry::removeClass(QStringLiteral("CKSMSService"));
    MessagingClassRegistry::removeClass(QStringLiteral("IMPerson"));
    EXPECT_EQ(phone.lookup.getNameFromAddress(QStringLiteral("+39 333-1234567")),
              QStringLiteral("+39 333-1234567"));
    EXPECT_EQ(phone.lookup.getNameFromMadridAddress(QStringLiteral("+39 333-1234567")),
              QStringLiteral("+39 333-1234567"));
    EXPECT_FALSE(phone.lookup.nameAndAddress().has_value());
    // Give a stray request the chance to show itself.
    bool drained = false;
    // Queuing one more block and waiting for it to run gives any access request already queued on
    // the main queue the chance to show itself before asked is checked.
    MainQueue::async([&] { drained = true; });
    ASSERT_TRUE(waitUntil([&] { return drained; }));
    EXPECT_EQ(phone.asked, 0);
}

TEST(ConversationNameLookup, Generation4ScansWithoutBundleOrRequest) {
    ListPhone phone(QStringLiteral("4.2.1"), false);
    // Generation 4 scans the book directly: no bundle is named in the log and no access is
    // requested.
    EXPECT_EQ(phone.lookup.getNameFromAddress(QStringLiteral("0501234567")),
              QStringLiteral("سامي حداد"));
    EXPECT_TRUE(ListPhone::logged(QStringLiteral("DEV:We are on iOS 4")));
    EXPECT_FALSE(logLines().join(u'\n').contains(QStringLiteral("Ostrel.bundle")));
    bool drained = false;
    MainQueue::async([&] { drained = true; });
    ASSERT_TRUE(waitUntil([&] { return drained; }));
    EXPECT_EQ(phone.asked, 0);
}

TEST(ConversationNameLookup, Generation7IMessageAddressesGoThroughTheScan) {
    ListPhone phone(QStringLiteral("7.1"), std::nullopt);
    phone.grantAccess();
    // On generation 7, iMessage addresses go through the same scan, so a number with no person
    // comes back as its digits, not as typed.
    EXPECT_EQ(phone.lookup.getNameFromMadridAddress(QStringLiteral("+39 333-1234567")),
              QStringLiteral("Maria Rossi"));
    EXPECT_EQ(phone.lookup.getNameFromMadridAddress(QStringLiteral("+1 555-000 0000")),
              QStringLiteral("15550000000"));
    EXPECT_TRUE(ListPhone::logged(QStringLiteral("Looking iname for +39 333-123")));
    ASSERT_TRUE(waitUntil([&] { return ListPhone::logged(QStringLiteral("AB OK")); }));
}

TEST(ConversationNameLookup, WithoutAnAddressBookTheBundleIsCalledButNoAccessIsRequested) {
    // Without an address book the bundle is still called, its failure is logged twice, and the
    // prompt is never raised.
    ListPhone phone(QStringLiteral("7.1"), true, false);
    EXPECT_EQ(phone.lookup.oldGetNameFromAddress(QStringLiteral("+39 333 1234567")),
              QStringLiteral("393331234567"));
    EXPECT_TRUE(ListPhone::logged(QStringLiteral("DEV:CANNOT CREATE AB")));
    EXPECT_TRUE(ListPhone::logged(QStringLiteral("CRITICAL:THERE WAS AN ERROR")));
    bool drained = false;
    MainQueue::async([&] { drained = true; });
    ASSERT_TRUE(waitUntil([&] { return drained; }));
    EXPECT_EQ(phone.asked, 0);
}

// The list names conversations by the export's rule: national cards name the handles recorded
// in their region, and a card with a name wins over the nameless ones on its number.
TEST(ConversationNameLookup, NationalCardsNameTheirHandlesAndNamedCardsWin) {
    ListPhone phone(QStringLiteral("7.1"), std::nullopt);
    phone.grantAccess();
    // runSql adds the national cards to the existing book, and the message database supplies the
    // region recorded for each handle.
    ASSERT_TRUE(TestSandbox::runSql(QStringLiteral("addressbook_national.sql"),
                                    phone.sandbox.phonePath(kAddressBook)));
    ASSERT_TRUE(TestSandbox::buildDatabase(
        QStringLiteral("sms_national.sql"),
        phone.sandbox.phonePath(QStringLiteral("/var/mobile/Library/SMS/sms.db"))));
    // The first two numbers take their card's name; the third has no named card and comes back as
    // its digits.
    EXPECT_EQ(phone.lookup.oldGetNameFromAddress(QStringLiteral("+261320000001")),
              QStringLiteral("Andrea"));
    EXPECT_EQ(phone.lookup.oldGetNameFromAddress(QStringLiteral("+261334140286")),
              QStringLiteral("Hery Rakoto"));
    EXPECT_EQ(phone.lookup.oldGetNameFromAddress(QStringLiteral("+261354140286")),
              QStringLiteral("261354140286"));
    ASSERT_TRUE(waitUntil([&] { return ListPhone::logged(QStringLiteral("AB OK")); }));
}
