/*
 * Checks ContactsBundleCall::callWithAddressBook by reading the log entries it writes for bundles
 * made by the tests. The fixture points PAPYRANT_BUNDLE at a fresh App folder in a sandbox, and
 * installBundle adds an Ostrel.bundle folder, with Ostrel.so copied in when a module is given.
 * Each test calls once or twice and compares the log lines that follow the session marker. The
 * recording bundle exports two functions that the test reaches by reopening the module that is
 * already loaded.
 */
#include "support/ContactsBundleCall.h"

#include "tests/common/TestSandbox.h"
#include "tests/support/LogReader.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// An application bundle of the test's own, with or without a contacts bundle in it.
class ContactsBundleCallTest : public ::testing::Test {
protected:
    // The sandbox member is built before SetUp runs, so its root exists when the App folder is
    // made inside it.
    void SetUp() override {
        appBundle = sandbox.root() + QStringLiteral("/App");
        QDir().mkpath(appBundle);
        qputenv("PAPYRANT_BUNDLE", appBundle.toUtf8());
    }
    // Unsetting the variable keeps later tests from inheriting this test's bundle path.
    void TearDown() override { qunsetenv("PAPYRANT_BUNDLE"); }

    // Installs a built module as the contacts bundle's code.
    void installBundle(const QString& moduleFile) {
        // The folder is made even without a module, which gives the bundle with no code that one
        // test needs.
        QDir().mkpath(appBundle + QStringLiteral("/Ostrel.bundle"));
        if (!moduleFile.isEmpty()) {
            // A failed ASSERT here returns only from this helper, so the calling test goes on and
            // then fails on its log checks.
            ASSERT_TRUE(
                QFile::copy(moduleFile, appBundle + QStringLiteral("/Ostrel.bundle/Ostrel.so")));
        }
    }

    // Every session marker is removed, so index 0 is the call's first entry.
    static QStringList entries() {
        QStringList lines = logLines();
        lines.removeAll(QStringLiteral("=== NEW SESSION ==="));
        return lines;
    }

    TestSandbox sandbox;
    QString appBundle;
};

// The directory macro is a string literal joined to "/%1.so" at compile time, so
// testBundle("NoClassBundle") names NoClassBundle.so in that directory.
QString testBundle(const char* name) {
    return QStringLiteral(PAPYRANT_TEST_BUNDLES_DIR "/%1.so").arg(QLatin1String(name));
}

} // namespace

// With no bundle folder, the call logs four lines: the path, "(null)" and two critical lines.
TEST_F(ContactsBundleCallTest, MissingBundleLogsPathNullAndTheError) {
    ContactsBundleCall::callWithAddressBook(nullptr);
    EXPECT_EQ(
        entries(),
        QStringList({QStringLiteral("DEV:") + appBundle + QStringLiteral("/Ostrel.bundle"),
                     QStringLiteral("DEV:(null)"), QStringLiteral("CRITICAL:THERE WAS AN ERROR"),
                     QStringLiteral("CRITICAL:(null)")}));
}

TEST_F(ContactsBundleCallTest, BundleWithoutItsCodeLogsWhyItDidNotLoad) {
    installBundle(QString());
    ContactsBundleCall::callWithAddressBook(nullptr);
    const QStringList lines = entries();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(
        lines[1],
        QStringLiteral("DEV:LoadableBundle <%1/Ostrel.bundle> (not yet loaded)").arg(appBundle));
    EXPECT_EQ(lines[2], QStringLiteral("CRITICAL:THERE WAS AN ERROR"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("CRITICAL:The bundle's code")))
        << lines[3].toStdString();
}

TEST_F(ContactsBundleCallTest, BundleWithoutTheClassLoadsAndCallsNothing) {
    // A module without the class logs "Loading bundle" as its third and last line.
    installBundle(testBundle("NoClassBundle"));
    ContactsBundleCall::callWithAddressBook(nullptr);
    const QStringList lines = entries();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], QStringLiteral("Loading bundle"));
}

TEST_F(ContactsBundleCallTest, HandsTheAddressBookToTheAuthorizer) {
    installBundle(testBundle("RecordingBundle"));
    // The address book is opened on a SQLite database built from a SQL script in the sandbox, so
    // the call receives a real, non-null book.
    ASSERT_TRUE(TestSandbox::buildDatabase(QStringLiteral("addressbook.sql"),
                                           sandbox.root() + QStringLiteral("/ab.sqlitedb")));
    const ABAddressBookRef addressBook =
        ABAddressBook::createWithDatabase(sandbox.root() + QStringLiteral("/ab.sqlitedb"));
    ASSERT_NE(addressBook, nullptr);

    ContactsBundleCall::callWithAddressBook(addressBook);
    // mid(2) skips the path line and the bundle's description line and keeps what follows them.
    EXPECT_EQ(entries().mid(2),
              QStringList({QStringLiteral("Loading bundle"), QStringLiteral("abAuthorizer ok")}));

    // The same file loaded again is the same module, so its record can be read here.
    void* module = dlopen(
        QFile::encodeName(appBundle + QStringLiteral("/Ostrel.bundle/Ostrel.so")).constData(),
        RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    // The recording module exports a call count and the last book pointer it received; both are
    // cast to plain C functions.
    const auto callCount = reinterpret_cast<int (*)()>(dlsym(module, "RecordingBundleCallCount"));
    const auto lastBook = reinterpret_cast<void* (*)()>(dlsym(module, "RecordingBundleLastBook"));
    ASSERT_NE(callCount, nullptr);
    ASSERT_NE(lastBook, nullptr);
    EXPECT_EQ(callCount(), 1);
    // The raw pointer the bundle received must be the address book's own.
    EXPECT_EQ(lastBook(), addressBook.get());

    // The module stays loaded between calls, so a second call with null raises the count to 2 and
    // records null as the last book.
    ContactsBundleCall::callWithAddressBook(nullptr);
    EXPECT_EQ(callCount(), 2);
    EXPECT_EQ(lastBook(), nullptr);
    // RTLD_NOLOAD took a reference on the loaded module, which dlclose gives back.
    dlclose(module);
}

TEST_F(ContactsBundleCallTest, ShippedBundleOffersTheAuthorizer) {
    // The build directory overrides the fixture's App folder, so the bundle built with the project
    // is loaded; TearDown still unsets the variable.
    qputenv("PAPYRANT_BUNDLE", PAPYRANT_BUILD_DIR);
    ContactsBundleCall::callWithAddressBook(nullptr);
    const QStringList lines = entries();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("DEV:" PAPYRANT_BUILD_DIR "/Ostrel.bundle"));
    EXPECT_EQ(lines[2], QStringLiteral("Loading bundle"));
    EXPECT_EQ(lines[3], QStringLiteral("abAuthorizer ok"));
}
