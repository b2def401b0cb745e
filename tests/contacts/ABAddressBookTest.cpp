/*
 * Tests ABAddressBook against address-book databases built inside a TestSandbox at the phone path
 * of the book. The tests cover creation failures, people and multi-values in stored order, text
 * decoding, the simulator's bundled sample, and the access question. PromptRecorder installs a
 * prompt hook that always gives one answer, and Completions gathers completion calls from
 * background threads under a mutex while the tests poll them with waitUntil. The system version
 * given to the sandbox decides the access flow: 5.1.1 is never asked, while the later versions
 * here ask once and keep the answer.
 */
#include "platform/contacts/ABAddressBook.h"

#include "tests/common/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}

namespace {

// A phone path, resolved under each sandbox's device root by phonePath.
const QString kPhoneBook = QStringLiteral("/var/mobile/Library/AddressBook/AddressBook.sqlitedb");

// A device (not the simulator) whose address book is the fixture.
struct DeviceBook {
    // The sandbox member is built before this body runs, so the environment already points at its
    // folders when the fixture database is written. The device model is not the simulator, so
    // create reads this fixture instead of the bundled sample.
    explicit DeviceBook(const QString& version) : sandbox(version, QStringLiteral("iPhone")) {
        EXPECT_TRUE(TestSandbox::buildDatabase(QStringLiteral("addressbook.sql"),
                                               sandbox.phonePath(kPhoneBook)));
    }
    TestSandbox sandbox;
};

// Answers every access question with `granted` and records what happened.
struct PromptRecorder {
    // Every question is counted and stored, then answered immediately with granted. The destructor
    // clears the hook, so later tests start with no prompt installed.
    explicit PromptRecorder(bool granted) {
        ABAddressBook::setAccessPrompt([this, granted](const QString& question, auto answer) {
            ++asked;
            lastQuestion = question;
            answer(granted);
        });
    }
    ~PromptRecorder() { ABAddressBook::setAccessPrompt({}); }
    int asked = 0;
    QString lastQuestion;
};

// Collects completions, which arrive on background threads.
struct Completions {
    // Each completion appends under the lock. offMainThread stays true only if every completion
    // ran on a thread other than the one that built this object.
    ABAddressBook::AccessCompletion make() {
        return [this](bool granted, std::optional<QString> error) {
            std::lock_guard guard(lock);
            answers.push_back(granted);
            errors.push_back(error.has_value());
            offMainThread = offMainThread && std::this_thread::get_id() != mainThread;
        };
    }
    // Locked so waitUntil can poll the count while completions are still arriving.
    std::size_t count() {
        std::lock_guard guard(lock);
        return answers.size();
    }
    std::mutex lock;
    std::vector<bool> answers;
    std::vector<bool> errors;
    bool offMainThread = true;
    // Captured at construction, which happens on the test's own thread.
    std::thread::id mainThread = std::this_thread::get_id();
};

} // namespace

// Four ways to fail: no file, 4096 bytes that are no database, a database without the address-book
// tables, and a folder given to createWithDatabase.
TEST(ABAddressBook, CreateFailsWithoutAReadableAddressBook) {
    TestSandbox sandbox(QStringLiteral("5.1"), QStringLiteral("iPhone"));
    EXPECT_EQ(ABAddressBook::create(), nullptr) << "no file";

    const QString path = sandbox.phonePath(kPhoneBook);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile garbage(path);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    EXPECT_EQ(ABAddressBook::create(), nullptr) << "not a database";

    QFile::remove(path);
    QFile sql(sandbox.root() + QStringLiteral("/other.sql"));
    ASSERT_TRUE(sql.open(QIODevice::WriteOnly));
    sql.write("CREATE TABLE notes (body TEXT);\n");
    sql.close();
    ASSERT_TRUE(TestSandbox::buildDatabase(sql.fileName(), path));
    EXPECT_EQ(ABAddressBook::create(), nullptr) << "a database without the address-book tables";

    // Makes a directory at the ".d" path, which is then passed where a database file is expected.
    QDir().mkpath(path + QStringLiteral(".d"));
    EXPECT_EQ(ABAddressBook::createWithDatabase(path + QStringLiteral(".d")), nullptr)
        << "a folder";
}

// The fixture holds eight people, and each index below relies on stored row order; person 2 has no
// names, and person 7 has a NULL phone that keeps its slot.
TEST(ABAddressBook, CopiesPeopleAndTheirValuesInStoredOrder) {
    DeviceBook device(QStringLiteral("5.1"));
    const ABAddressBookRef book = ABAddressBook::create();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->personCount(), 8);

    const QList<ABPerson> people = book->copyArrayOfAllPeople();
    ASSERT_EQ(people.size(), 8);
    EXPECT_EQ(people[0].firstName(), QStringLiteral("Maria"));
    EXPECT_EQ(people[0].lastName(), QStringLiteral("Rossi"));
    EXPECT_EQ(people[0].phoneNumbers(),
              QStringList({QStringLiteral("+39 06 5551234"), QStringLiteral("333 1234567")}));
    EXPECT_EQ(people[0].emailAddresses(), QStringList({QStringLiteral("maria.rossi@example.it")}))
        << "postal addresses are not e-mail addresses";
    EXPECT_EQ(people[1].multiValue(kABPersonPhoneProperty),
              QStringList({QStringLiteral("(555) 123-4567")}));

    EXPECT_TRUE(people[2].firstName().isNull());
    EXPECT_TRUE(people[2].lastName().isNull());
    EXPECT_TRUE(people[2].compositeName().isNull());
    EXPECT_EQ(people[3].compositeName(), QStringLiteral("優子 山田"));
    EXPECT_EQ(people[4].compositeName(), QStringLiteral("Zoë"));
    EXPECT_TRUE(people[4].phoneNumbers().isEmpty());
    EXPECT_TRUE(people[4].emailAddresses().isEmpty());
    EXPECT_EQ(people[5].compositeName(), QStringLiteral("Иванов"));
    // Non-breaking spaces inside a number come back as stored, without normalising.
    EXPECT_EQ(people[5].phoneNumbers().value(0), QStringLiteral("+44\u00a020\u00a07946\u00a00958"));

    ASSERT_EQ(people[7].phoneNumbers().size(), 1) << "a NULL value keeps its place";
    EXPECT_TRUE(people[7].phoneNumbers()[0].isNull());
    EXPECT_EQ(people[7].emailAddresses(), QStringList({QStringLiteral("lena@example.de")}));
}

// Names decode as every other stored text does: strictly, a leading byte-order mark kept as part
// of the name, bytes that are not UTF-8 read as no name.
TEST(ABAddressBook, DecodesNamesLikeEveryOtherStoredText) {
    TestSandbox sandbox(QStringLiteral("5.1"), QStringLiteral("iPhone"));
    QFile sql(sandbox.root() + QStringLiteral("/book.sql"));
    ASSERT_TRUE(sql.open(QIODevice::WriteOnly));
    // Only the columns read here are created; the CAST rows put raw bytes into text columns with
    // no check by SQLite.
    sql.write("CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY, First TEXT, Last TEXT);\n"
              "CREATE TABLE ABMultiValue (UID INTEGER PRIMARY KEY, record_id INTEGER, "
              "property INTEGER, value TEXT);\n"
              "INSERT INTO ABPerson VALUES (1, CAST(X'EFBBBF416E6E61' AS TEXT), "
              "CAST(X'4DFF6C6C6572' AS TEXT));\n"
              "INSERT INTO ABPerson VALUES (2, '', NULL);\n");
    sql.close();
    const QString path = sandbox.phonePath(kPhoneBook);
    ASSERT_TRUE(TestSandbox::buildDatabase(sql.fileName(), path));
    const ABAddressBookRef book = ABAddressBook::create();
    ASSERT_NE(book, nullptr);
    const QList<ABPerson> people = book->copyArrayOfAllPeople();
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[0].firstName(), QStringLiteral("\uFEFFAnna"));
    EXPECT_TRUE(people[0].lastName().isNull());
    // An empty string reads back as empty but not null, while NULL stays null.
    EXPECT_FALSE(people[1].firstName().isNull());
    EXPECT_TRUE(people[1].firstName().isEmpty());
    EXPECT_TRUE(people[1].lastName().isNull());
}

TEST(ABAddressBook, SimulatorReadsTheBundledSample) {
    TestSandbox sandbox(QStringLiteral("5.1"), QStringLiteral("iPhone Simulator"));
    // Sets the bundle to the build tree whatever an earlier test left in PAPYRANT_BUNDLE, so the
    // bundled sample is found there.
    qputenv("PAPYRANT_BUNDLE", PAPYRANT_BUILD_DIR);
    const ABAddressBookRef book = ABAddressBook::create();
    ASSERT_NE(book, nullptr) << ABAddressBook::databasePath().toStdString();
    EXPECT_TRUE(ABAddressBook::databasePath().endsWith(QStringLiteral("/AddressBook.sqlitedb")));
    // Only a lower bound, so the sample can grow without breaking this test.
    EXPECT_GT(book->personCount(), 5);
}

// Before any answer the status is NotDetermined and the book reads as empty; two requests made
// while the question is open share one prompt.
TEST(ABAddressBook, AsksOnceAndRemembersAGrant) {
    DeviceBook device(QStringLiteral("7.1.2"));
    const ABAddressBookRef book = ABAddressBook::create();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(ABAddressBook::authorizationStatus(), ABAuthorizationStatus::NotDetermined);
    EXPECT_TRUE(book->copyArrayOfAllPeople().isEmpty()) << "no people before access is granted";
    EXPECT_EQ(book->personCount(), 0);

    PromptRecorder prompt(true);
    Completions completions;
    book->requestAccessWithCompletion(completions.make());
    book->requestAccessWithCompletion(completions.make());
    ASSERT_TRUE(waitUntil([&] { return completions.count() == 2; }));
    EXPECT_EQ(prompt.asked, 1) << "requests made while the question is open share it";
    EXPECT_FALSE(prompt.lastQuestion.isEmpty());
    EXPECT_EQ(completions.answers, std::vector<bool>({true, true}));
    EXPECT_EQ(completions.errors, std::vector<bool>({false, false}));
    EXPECT_TRUE(completions.offMainThread);
    EXPECT_EQ(book->copyArrayOfAllPeople().size(), 8);

    // A third request after the grant is answered from the stored answer without asking again.
    book->requestAccessWithCompletion(completions.make());
    ASSERT_TRUE(waitUntil([&] { return completions.count() == 3; }));
    EXPECT_EQ(prompt.asked, 1) << "the answer is remembered";
    EXPECT_TRUE(completions.answers[2]);
    // The answer is kept in a file under the sandbox root but outside home.
    EXPECT_TRUE(QFileInfo::exists(ABAddressBook::accessAnswerPath()));
    EXPECT_TRUE(ABAddressBook::accessAnswerPath().startsWith(device.sandbox.root()));
    EXPECT_FALSE(ABAddressBook::accessAnswerPath().startsWith(device.sandbox.home()))
        << "the data folder may be emptied";
}

// After a refusal the second request is answered false without a prompt, and the status becomes
// Denied.
TEST(ABAddressBook, RemembersARefusal) {
    DeviceBook device(QStringLiteral("6.1.3"));
    const ABAddressBookRef book = ABAddressBook::create();
    ASSERT_NE(book, nullptr);
    PromptRecorder prompt(false);
    Completions completions;
    book->requestAccessWithCompletion(completions.make());
    ASSERT_TRUE(waitUntil([&] { return completions.count() == 1; }));
    book->requestAccessWithCompletion(completions.make());
    ASSERT_TRUE(waitUntil([&] { return completions.count() == 2; }));
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_EQ(completions.answers, std::vector<bool>({false, false}));
    EXPECT_EQ(ABAddressBook::authorizationStatus(), ABAuthorizationStatus::Denied);
    EXPECT_TRUE(book->copyArrayOfAllPeople().isEmpty());
}

// With no hook installed the request completes with false and the status stays NotDetermined, so a
// later request with a hook still asks.
TEST(ABAddressBook, WithoutAPromptRefusesAndAsksAgainLater) {
    DeviceBook device(QStringLiteral("8.1"));
    const ABAddressBookRef book = ABAddressBook::create();
    ASSERT_NE(book, nullptr);
    Completions completions;
    book->requestAccessWithCompletion(completions.make());
    ASSERT_TRUE(waitUntil([&] { return completions.count() == 1; }));
    EXPECT_FALSE(completions.answers[0]);
    EXPECT_EQ(ABAddressBook::authorizationStatus(), ABAuthorizationStatus::NotDetermined);

    PromptRecorder prompt(true);
    book->requestAccessWithCompletion(completions.make());
    ASSERT_TRUE(waitUntil([&] { return completions.count() == 2; }));
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_TRUE(completions.answers[1]);
}

// A plain file sits where the answer's folder belongs; the grant is still reported as true, but
// with an error.
TEST(ABAddressBook, ReportsAnAnswerThatCannotBeKeptAsAnError) {
    DeviceBook device(QStringLiteral("7.0"));
    const ABAddressBookRef book = ABAddressBook::create();
    ASSERT_NE(book, nullptr);
    // A file where the answer's folder belongs makes the answer impossible to save.
    QFile blocker(QFileInfo(ABAddressBook::accessAnswerPath()).absolutePath());
    // Creates the parent folder, then opening writes an empty file at the path the answer's folder
    // needs.
    QDir().mkpath(QFileInfo(blocker.fileName()).absolutePath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    PromptRecorder prompt(true);
    Completions completions;
    book->requestAccessWithCompletion(completions.make());
    ASSERT_TRUE(waitUntil([&] { return completions.count() == 1; }));
    EXPECT_TRUE(completions.answers[0]);
    EXPECT_TRUE(completions.errors[0]);
}

// The recorder would refuse, yet at 5.1.1 no prompt is shown, access is granted and all eight
// people are read.
TEST(ABAddressBook, SystemsBeforeGeneration6NeverAsk) {
    DeviceBook device(QStringLiteral("5.1.1"));
    const ABAddressBookRef book = ABAddressBook::create();
    ASSERT_NE(book, nullptr);
    PromptRecorder prompt(false);
    Completions completions;
    book->requestAccessWithCompletion(completions.make());
    ASSERT_TRUE(waitUntil([&] { return completions.count() == 1; }));
    EXPECT_EQ(prompt.asked, 0);
    EXPECT_TRUE(completions.answers[0]);
    EXPECT_EQ(book->copyArrayOfAllPeople().size(), 8);
}
