/*
 * Checks that copies of phones on systems later than those this program reads are refused when a
 * list is opened, and that a read system still lists its conversations. LaterPhone builds a copy
 * in a sandbox under an extraction folder and points the program at it through an environment
 * variable and a settings override. It also installs test hooks for the contacts prompt and the
 * SMS list factory, and its destructor clears them; openList then launches the application and
 * taps a welcome button. The parameterized test runs each LaterCase through that path and checks
 * the alert, the log and the empty list. The static setters and the environment are shared by the
 * whole test process, so each LaterPhone must be built before openList is called and destroyed
 * before the next one is made.
 */
#include "app/QuorvelApplication.h"
#include "app/SystemVersionNotice.h"
#include "app/WelcomeViewController.h"
#include "conversations/RootViewController.h"
#include "engine/SupportedSystem.h"
#include "platform/contacts/ABAddressBook.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/View.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/TestSandbox.h"
#include "tests/common/UiTestHelpers.h"
#include "tests/common/WalDatabase.h"
#include "whatsapp/WhatsappViewController.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Returns the fixture's text, or an empty string when the file can't be opened, so a missing
// fixture reaches buildWalDatabase as empty SQL.
QString fixtureText(const QString& name) {
    QFile file(TestSandbox::fixture(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A copy of a later phone laid out as extractions come: everything under private/var, no var
// link, the message database in WAL mode with its newest row only in the log; the system
// version only in the copy's own SystemVersion.plist, when it has one.
struct LaterPhone {
    // Order matters: the device root is set both in the environment and as a settings override
    // before the application exists, so whichever of the two the program reads, it finds the
    // extraction folder.
    LaterPhone(const QString& productVersion, const QString& smsSql)
        : sandbox(QString(), QStringLiteral("iPhone")),
          root(sandbox.root() + QStringLiteral("/extraction")) {
        qputenv("PAPYRANT_DEVICE_ROOT", root.toUtf8());
        PlatformSettings::setOverride(QStringLiteral("deviceRoot"), root);
        // Clearing the fallback means that without a SystemVersion.plist no version is known at
        // all. The NanosecondLayoutWithoutVersionFile case relies on this, because there the
        // database layout alone must show that the system is later.
        Device::setFallbackSystemVersion(QString());
        const QString mobile = root + QStringLiteral("/private/var/mobile");
        // The extra INSERT is the row kept only in the log. The database goes under
        // private/var/mobile rather than var/mobile, because the copy has no var link.
        EXPECT_TRUE(buildWalDatabase(mobile + QStringLiteral("/Library/SMS/sms.db"),
                                     fixtureText(smsSql),
                                     QStringLiteral("INSERT INTO handle (id, service) VALUES "
                                                    "('wal@example.org', 'iMessage');")));
        // An empty productVersion writes no plist at all, not a plist with an empty version.
        if (!productVersion.isEmpty()) {
            const QString folder = root + QStringLiteral("/System/Library/CoreServices");
            EXPECT_TRUE(QDir().mkpath(folder));
            EXPECT_TRUE(FileManager::writeFileAtomically(
                folder + QStringLiteral("/SystemVersion.plist"),
                QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                               "version=\"1.0\"><dict><key>ProductName</key><string>iPhone "
                               "OS</string><key>ProductVersion</key><string>%1</string></dict>"
                               "</plist>")
                    .arg(productVersion)
                    .toUtf8()));
        }
        // Grants contacts access at once so no prompt holds up launch. It also makes the Messages
        // button open a RootViewController, which the parameterized test downcasts to count
        // threads.
        ABAddressBook::setAccessPrompt([](const QString&, auto reply) { reply(true); });
        WelcomeViewController::setSMSViewControllerFactory(
            [] { return std::make_shared<RootViewController>(); });
        View::setAnimationsEnabled(false);
    }
    // The application is released first, while the hooks it may still reach are in place. Then the
    // contacts prompt, the SMS list factory, the device root override and the fallback version are
    // cleared, so the next case starts from defaults.
    ~LaterPhone() {
        app.reset();
        ABAddressBook::setAccessPrompt({});
        WelcomeViewController::setSMSViewControllerFactory({});
        PlatformSettings::setOverride(QStringLiteral("deviceRoot"), QString());
        Device::setFallbackSystemVersion(QString());
    }

    // Launches as the program does (the version notice first) and opens the list behind the
    // welcome screen's button of that title.
    std::shared_ptr<ViewController> openList(const QString& button) {
        // The notice is installed before the application is created, so it can come up during
        // applicationDidFinishLaunching as it would in the program.
        SystemVersionNotice::install();
        app = std::make_shared<QuorvelApplication>();
        app->setDelegate(app.get());
        app->applicationDidFinishLaunching(app.get());
        // Whether the notice appears depends on the version. Waiting a bounded time (1000) and
        // dismissing it when it does come keeps it from standing in front of the welcome screen's
        // buttons.
        if (alertAppears(SystemVersionNotice::title(), 1000)) {
            EXPECT_TRUE(pressAlertButton(SystemVersionNotice::title(), QStringLiteral("OK")));
        }
        auto welcome = app->welcomeViewController();
        auto* tapped = findView<Button>(*welcome->view(), [&](Button& b) {
            return b.titleForState(ControlState::Normal) == button;
        });
        EXPECT_NE(tapped, nullptr);
        // A missing button or a refused tap returns null, which the callers' ASSERT_NE turns into
        // a failure.
        if (tapped == nullptr || !UserInput::tap(*tapped)) {
            return nullptr;
        }
        // The list is whatever the welcome screen presented in answer to the tap.
        return welcome->presentedViewController();
    }

    // Owns the temporary folder tree; root is the extraction folder inside it.
    TestSandbox sandbox;
    QString root;
    // Held here so the destructor can release the application before it clears the hooks.
    std::shared_ptr<QuorvelApplication> app;
};

// One later-system copy: name labels the case, button is the welcome title that opens the list,
// and named and logged are substrings expected in the alert's message and in the log.
struct LaterCase {
    const char* name;
    const char* productVersion; // empty: the copy has no SystemVersion.plist
    const char* smsSql;
    const char* button;
    const char* named; // what the alert names
    const char* logged;
};

// Lets gtest print a failing case by its name rather than by its raw bytes.
void PrintTo(const LaterCase& c, std::ostream* os) {
    *os << c.name;
}

class UnsupportedPhone : public ::testing::TestWithParam<LaterCase> {};

} // namespace

// A copy of a later system is named on screen when its list would be built (the version found,
// or the later layout, and that iPhone OS 4 to 8 are read), logged as not supported, and
// nothing is listed, so nothing can be exported and no success is shown.
TEST_P(UnsupportedPhone, IsNamedWhenTheListWouldBeBuiltAndNothingIsListed) {
    const LaterCase& c = GetParam();
    LaterPhone phone(QString::fromLatin1(c.productVersion), QString::fromLatin1(c.smsSql));
    const auto list = phone.openList(QString::fromLatin1(c.button));
    ASSERT_NE(list, nullptr);

    // On failure, the titles of the alerts that are showing are printed, joined by |, to tell
    // which alert came instead.
    ASSERT_TRUE(alertAppears(SupportedSystem::alertTitle()))
        << UserInput::visibleAlertTitles().join(u'|').toStdString();
    const QString message = UserInput::visibleAlert(SupportedSystem::alertTitle())->message();
    // The message names the version found, or "later than 8" when no version file exists or the
    // version is one that is read. In every case it also states the range that is read.
    EXPECT_TRUE(message.contains(QString::fromLatin1(c.named))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("iPhone OS 4 to 8"))) << message.toStdString();
    const QString log = logEntries().join(u'\n');
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << log.toStdString();
    EXPECT_TRUE(pressAlertButton(SupportedSystem::alertTitle(), QStringLiteral("OK")));

    // The Messages button yields a RootViewController through the factory LaterPhone installed;
    // otherwise the list must be the WhatsApp one.
    if (auto sms = std::dynamic_pointer_cast<RootViewController>(list)) {
        EXPECT_EQ(sms->model().totalThreads(), 0);
        // With zero threads, Export All brings up a Warning alert instead of the export screen,
        // and after its OK nothing is presented.
        EXPECT_TRUE(UserInput::tap(*sms->exportAll()));
        EXPECT_TRUE(pressAlertButton(QStringLiteral("Warning"), QStringLiteral("OK")));
        EXPECT_EQ(sms->presentedViewController(), nullptr) << "no export screen";
    } else {
        auto wap = std::dynamic_pointer_cast<WhatsappViewController>(list);
        ASSERT_NE(wap, nullptr);
        EXPECT_TRUE(wap->model().conversationsList().isEmpty());
    }
}

// Each instance is named after its case's name field. The cases cover a later system known only by
// its nanosecond dates, two later versions read from the plist, and a read version (8.4) whose
// database has a later column. The last case is WhatsApp on 15.4.1 over an old SMS database, where
// the version alone decides.
INSTANTIATE_TEST_SUITE_P(
    LaterSystems, UnsupportedPhone,
    ::testing::Values(LaterCase{"NanosecondLayoutWithoutVersionFile", "", "sms11.sql", "Messages",
                                "later than 8",
                                "(dates in nanoseconds since 2001), which is not supported"},
                      LaterCase{"Version11", "11.2.1", "sms11.sql", "Messages", "iPhone OS 11.2.1",
                                "System version 11.2.1 is not supported"},
                      LaterCase{"Version13", "13.3.1", "sms11.sql", "Messages", "iPhone OS 13.3.1",
                                "System version 13.3.1 is not supported"},
                      LaterCase{"LaterColumnsUnderAReadVersion", "8.4", "sms10.sql", "Messages",
                                "later than 8",
                                "(column message.associated_message_guid), which is not supported"},
                      LaterCase{"WhatsappOnVersion15", "15.4.1", "sms7.sql", "WhatsApp",
                                "iPhone OS 15.4.1", "System version 15.4.1 is not supported"}),
    [](const ::testing::TestParamInfo<LaterCase>& info) { return std::string(info.param.name); });

// A copy of a system that is read lists its conversations with no such alert.
TEST(UnsupportedPhone, AReadSystemListsWithoutTheAlert) {
    // 7.1.2 with the matching sms7 schema is read, so threads are listed, and within a short wait
    // (300) no unsupported alert or log entry appears.
    LaterPhone phone(QStringLiteral("7.1.2"), QStringLiteral("sms7.sql"));
    const auto list =
        std::dynamic_pointer_cast<RootViewController>(phone.openList(QStringLiteral("Messages")));
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->model().totalThreads(), 0);
    EXPECT_FALSE(alertAppears(SupportedSystem::alertTitle(), 300));
    EXPECT_FALSE(logEntries().join(u'\n').contains(QStringLiteral("not supported")));
}
