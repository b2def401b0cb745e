#include "app/QuorvelApplication.h"
#include "app/WelcomeViewController.h"
#include "conversations/RootViewController.h"
#include "export/FasterMessagesViewController.h"
#include "platform/contacts/ABAddressBook.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/View.h"
#include "support/VelmoraLogger.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/PdfText.h"
#include "tests/common/ReadOnlyTree.h"
#include "tests/common/TestSandbox.h"
#include "tests/common/UiTestHelpers.h"
#include "tests/common/WalDatabase.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString fixtureText(const char* name) {
    QFile file(TestSandbox::fixture(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool copyPicture(const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(
        TestSandbox::fixture(QStringLiteral(
            "smsdevice/var/mobile/Library/SMS/Attachments/17/07/AT7-1/IMG_7001.jpg")),
        to);
}

// A copy of a phone's file system as extractions come: everything under private/var, no var
// link, the address book's newest people still in its write-ahead log. Device mode on it.
struct PhoneCopy {
    explicit PhoneCopy(const QString& systemVersion)
        : sandbox(systemVersion, QStringLiteral("iPhone")),
          root(sandbox.root() + QStringLiteral("/extraction")),
          mobile(root + QStringLiteral("/private/var/mobile")) {
        qputenv("PAPYRANT_DEVICE_ROOT", root.toUtf8());
        PlatformSettings::setOverride(QStringLiteral("deviceRoot"), root);
        EXPECT_TRUE(buildWalDatabase(
            mobile + QStringLiteral("/Library/AddressBook/AddressBook.sqlitedb"),
            fixtureText("addressbook.sql"), fixtureText("device_addressbook_wal.sql")));
        ABAddressBook::setAccessPrompt([](const QString&, auto reply) { reply(true); });
        WelcomeViewController::setSMSViewControllerFactory(
            [] { return std::make_shared<RootViewController>(); });
    }
    ~PhoneCopy() {
        ABAddressBook::setAccessPrompt({});
        WelcomeViewController::setSMSViewControllerFactory({});
        PlatformSettings::setOverride(QStringLiteral("deviceRoot"), QString());
    }

    // From the welcome screen: the list, "EXPORT ALL", "Go on", images on, Generate; the text
    // and picture count of the PDF.
    std::pair<QString, int> exportEverything(int expectedConversations) {
        View::setAnimationsEnabled(false);
        auto app = std::make_shared<QuorvelApplication>();
        app->setDelegate(app.get());
        app->applicationDidFinishLaunching(app.get());
        auto welcome = app->welcomeViewController();
        auto* messages = findView<Button>(*welcome->view(), [](Button& b) {
            return b.titleForState(ControlState::Normal) == QStringLiteral("Messages");
        });
        EXPECT_NE(messages, nullptr);
        if (messages == nullptr || !UserInput::tap(*messages)) {
            return {};
        }
        auto list =
            std::dynamic_pointer_cast<RootViewController>(welcome->presentedViewController());
        EXPECT_NE(list, nullptr);
        if (!list) {
            return {};
        }
        EXPECT_EQ(list->model().totalThreads(), expectedConversations);
        // The list asks for contacts access through the main queue; the export must not start
        // before that answer is in, or its worker may look names up without access.
        EXPECT_TRUE(waitUntil([] {
            return ABAddressBook::authorizationStatus() != ABAuthorizationStatus::NotDetermined;
        }));
        listNames = list->model().names();
        EXPECT_TRUE(UserInput::tap(*list->exportAll()));
        // "Go on"; what counts is that it opens the export screen.
        UserInput::tapBarButton(*list->titleBar()->topItem()->rightBarButtonItem());
        auto screen = std::dynamic_pointer_cast<FasterMessagesViewController>(
            list->presentedViewController());
        EXPECT_NE(screen, nullptr);
        if (!screen) {
            return {};
        }
        if (!screen->exportImagesSwitch()->isOn()) {
            EXPECT_TRUE(UserInput::toggle(*screen->exportImagesSwitch()));
        }
        EXPECT_TRUE(UserInput::tap(*screen->generateButton()));
        EXPECT_TRUE(waitUntil([] { return !ActionSheet::sheets().empty(); }, 30000))
            << "no delivery sheet";
        const QString pdf = VelmoraLogger::docsPath() + QStringLiteral("/message-0.pdf");
        std::pair<QString, int> result{PdfInspection::text(pdf), PdfInspection::imageCount(pdf)};
        for (ActionSheet* sheet : ActionSheet::sheets()) {
            sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
        }
        waitUntil([] { return ActionSheet::sheets().empty(); }, 2000);
        return result;
    }

    TestSandbox sandbox;
    QString root;
    QString mobile;
    QStringList listNames;
};

struct LayoutCase {
    const char* name;
    const char* version;
    std::function<bool(const PhoneCopy&)> build;
    int conversations;
    QStringList texts;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceRoot : public ::testing::TestWithParam<LayoutCase> {};

} // namespace

// The application on a phone copy reads every message (the sent MMS with its text part and
// picture; the rows still in the write-ahead log), names the correspondents from the address
// book, and never changes the copy: exporting from a read-only copy gives the same PDF as from a
// writable one, and afterwards every file of the copy is byte for byte what it was.
TEST_P(DeviceRoot, ExportsEveryMessageAndLeavesTheCopyAsItWas) {
    const LayoutCase& c = GetParam();
    PhoneCopy phone(QString::fromLatin1(c.version));
    ASSERT_TRUE(c.build(phone));
    ASSERT_FALSE(QFileInfo::exists(phone.root + QStringLiteral("/var")));
    const auto before = ReadOnlyTree::fingerprint(phone.root);

    const auto [writable, writableImages] = phone.exportEverything(c.conversations);
    for (const QString& text : c.texts) {
        EXPECT_TRUE(writable.contains(text)) << text.toStdString() << "\n"
                                             << writable.toStdString();
    }
    EXPECT_EQ(writableImages, 1);
    EXPECT_TRUE(
        VelmoraLogger::docsPath().startsWith(phone.sandbox.root() + QStringLiteral("/devices/")));
    EXPECT_EQ(ReadOnlyTree::fingerprint(phone.root), before);

    std::pair<QString, int> readOnly;
    {
        const ReadOnlyTree mount(phone.root);
        readOnly = phone.exportEverything(c.conversations);
        RecordProperty("readOnlyBy", mount.isMounted() ? "bind mount" : "permissions");
    }
    EXPECT_EQ(readOnly.first, writable);
    // The list names its conversations by the same rule as the export (once contacts access,
    // asked for by the first list, has been given).
    EXPECT_EQ(phone.listNames,
              (QStringList{QStringLiteral("Dana Park"), QStringLiteral("Ann Bee")}));
    EXPECT_EQ(readOnly.second, writableImages);
    EXPECT_EQ(ReadOnlyTree::fingerprint(phone.root), before);
}

INSTANTIATE_TEST_SUITE_P(
    BothLayouts, DeviceRoot,
    ::testing::Values(
        LayoutCase{
            "OldLayout",
            "5.1.1",
            [](const PhoneCopy& p) {
                return TestSandbox::buildDatabase(QStringLiteral("device_old.sql"),
                                                  p.mobile +
                                                      QStringLiteral("/Library/SMS/sms.db")) &&
                       copyPicture(p.mobile + QStringLiteral("/Library/SMS/Parts/1/03/3-1.jpg"));
            },
            2,
            {QStringLiteral("Old layout summer message"), QStringLiteral("Old layout winter reply"),
             QStringLiteral("Sent MMS text part"), QStringLiteral("Old layout iMessage"),
             QStringLiteral("CONVERSATION WITH Dana Park (+19195790479)"),
             QStringLiteral("CONVERSATION WITH Ann Bee (a-b@x.org)")}},
        LayoutCase{"HandleLayoutInTheLog",
                   "7.1.2",
                   [](const PhoneCopy& p) {
                       return buildWalDatabase(p.mobile + QStringLiteral("/Library/SMS/sms.db"),
                                               fixtureText("device_handle.sql"),
                                               fixtureText("device_handle_wal.sql")) &&
                              copyPicture(p.mobile + QStringLiteral("/Library/SMS/Attachments/0a/"
                                                                    "10/A-1/IMG_0001.jpg"));
                   },
                   2,
                   {QStringLiteral("Handle layout first row"),
                    QStringLiteral("Sent row only in the log"),
                    QStringLiteral("Picture row only in the log"),
                    QStringLiteral("iMessage only in the log"),
                    QStringLiteral("CONVERSATION WITH Dana Park (+19195790479)"),
                    QStringLiteral("CONVERSATION WITH Ann Bee (a-b@x.org)")}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });
