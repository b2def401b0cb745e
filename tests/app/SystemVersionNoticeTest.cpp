/*
 * Tests the notice shown at launch when a phone copy's system version can't be read from its
 * SystemVersion.plist. noticeFor lays out an extraction, with an optional message database and
 * version file, under the sandbox. It points the device root there, installs the notice in a shown
 * window, takes the alert's message and closes it. NoticeEnd clears the device-root override and
 * the fallback version when a case's scope ends, so each looped case starts without the previous
 * one's state. The tests then check the version Device reports, the message and the log.
 */
#include "app/SystemVersionNotice.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/VelmoraLogger.h"
#include "tests/common/TestSandbox.h"
#include "tests/common/UiTestHelpers.h"
#include "tests/foundation/BinaryPlistWriter.h"
#include "tests/support/LogReader.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A copy laid out as extractions come (private/var only), with the message database of sql and
// the version file's bytes (none: no file); the notice installed as at launch in a shown window.
// Gives the notice's message.
QString noticeFor(const TestSandbox& sandbox, const char* sql, const QByteArray* versionFile) {
    const QString root = sandbox.root() + QStringLiteral("/extraction");
    // An empty sql string, whose first char is the terminator, means no message database is built.
    if (*sql != '\0') {
        EXPECT_TRUE(TestSandbox::buildDatabase(
            QString::fromLatin1(sql),
            root + QStringLiteral("/private/var/mobile/Library/SMS/sms.db")));
    }
    if (versionFile != nullptr) {
        const QString folder = root + QStringLiteral("/System/Library/CoreServices");
        EXPECT_TRUE(FileManager::createDirectory(folder));
        EXPECT_TRUE(FileManager::writeFileAtomically(
            folder + QStringLiteral("/SystemVersion.plist"), *versionFile));
    }
    // The device root is given both through the environment and as a PlatformSettings override
    // before the notice is installed.
    qputenv("PAPYRANT_DEVICE_ROOT", root.toUtf8());
    PlatformSettings::setOverride(QStringLiteral("deviceRoot"), root);
    View::setAnimationsEnabled(false);
    auto application = std::make_shared<Application>();
    auto window = std::make_shared<Window>(Screen::mainScreen().bounds());
    window->setRootViewController(std::make_shared<ViewController>());
    window->makeKeyAndVisible();

    // install returns true when a notice is needed. A known version makes it return false, as the
    // last test checks.
    EXPECT_TRUE(SystemVersionNotice::install());
    if (!alertAppears(SystemVersionNotice::title())) {
        ADD_FAILURE() << "no notice";
        return {};
    }
    AlertView* alert = UserInput::visibleAlert(SystemVersionNotice::title());
    const QString message = alert->message();
    // After OK, the weak pointer must expire, so nothing keeps the closed alert alive.
    const std::weak_ptr<View> shown = alert->shared_from_this();
    EXPECT_TRUE(pressAlertButton(SystemVersionNotice::title(), QStringLiteral("OK")));
    EXPECT_TRUE(waitUntil([&] { return shown.expired(); })) << "the closed notice is freed";
    // The extraction has only private/var, and reading it must create no var folder at its top.
    // The empty-root check keeps the path from becoming "/var".
    EXPECT_FALSE(root.isEmpty() || QFileInfo::exists(root + QStringLiteral("/var")))
        << "nothing is created under the device root";
    return message;
}

// Its destructor runs at the end of each loop round, and also on noticeFor's early return, so the
// override and fallback never leak into the next case.
struct NoticeEnd {
    ~NoticeEnd() {
        PlatformSettings::setOverride(QStringLiteral("deviceRoot"), QString());
        Device::setFallbackSystemVersion(QString());
    }
};

} // namespace

// A copy without SystemVersion.plist: the generation comes from the message database's layout,
// is logged, and the user is told how to give the version. A later system's layout gives no
// generation and is named as not read.
TEST(SystemVersionNotice, WithoutSystemVersionPlistTheDatabaseLayoutGivesTheGeneration) {
    // Three layouts each give their generation. sms11 gives an empty version logged as not
    // supported. No database at all gives an empty version and "layout tells no generation".
    const struct {
        const char* sql;
        const char* generation;
        const char* logged;
    } cases[] = {{"sms4.sql", "4", "using generation 4 from the message database"},
                 {"sms5.sql", "5", "using generation 5 from the message database"},
                 {"sms7.sql", "7", "using generation 7 from the message database"},
                 {"sms11.sql", "", "not supported"},
                 {"", "", "layout tells no generation"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        TestSandbox sandbox(QString(), QStringLiteral("iPhone"));
        const NoticeEnd end;
        const QString message = noticeFor(sandbox, c.sql, nullptr);
        EXPECT_EQ(Device::systemVersion(), QString::fromLatin1(c.generation));
        EXPECT_TRUE(message.contains(QStringLiteral("has no System/Library/CoreServices/"
                                                    "SystemVersion.plist")))
            << message.toStdString();
        // Only the not-supported case names the supported range ("iPhone OS 4 to 8") in place of
        // the --system-version hint; the other cases do the reverse.
        const bool later = QByteArray(c.logged) == "not supported";
        EXPECT_EQ(message.contains(QStringLiteral("--system-version")), !later)
            << message.toStdString();
        EXPECT_EQ(message.contains(QStringLiteral("iPhone OS 4 to 8")), later)
            << message.toStdString();
        const QString logged = logLines().join(u'\n');
        EXPECT_TRUE(logged.contains(QString::fromLatin1(c.logged))) << logged.toStdString();
    }
}

// A version file that is there but cannot be used (garbage, cyclic, too deep, a NUL in the
// version, far too large) is said to be there, not missing; the log says why.
TEST(SystemVersionNotice, AnUnusableVersionFileIsSaidToBeThere) {
    // An array whose single element refers to object 0, the array itself. The second writer stores
    // ProductVersion as the 4 bytes "7.1" plus NUL.
    BinaryPlistWriter cycle;
    cycle.add(BinaryPlistWriter::array({0}));
    BinaryPlistWriter nul;
    const int key = nul.add(BinaryPlistWriter::ascii("ProductVersion"));
    const int value = nul.add(BinaryPlistWriter::ascii(QByteArray("7.1\0", 4)));
    nul.add(BinaryPlistWriter::dict({key}, {value}));
    const struct {
        const char* name;
        QByteArray data;
        const char* logged;
    } cases[] = {
        {"garbage", QByteArray("not a plist at all"), "not a property list"},
        {"cyclic", cycle.bytes(), "not a property list"},
        {"too deep", "<plist>" + QByteArray("<array>").repeated(2000), "not a property list"},
        {"NUL in the version", nul.bytes(2), "no ProductVersion"},
        {"over 64 KB",
         "<plist><dict><key>ProductVersion</key><string>7.1</string></dict>" +
             QByteArray(70000, ' ') + "</plist>",
         "larger than 64 KB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSandbox sandbox(QString(), QStringLiteral("iPhone"));
        const NoticeEnd end;
        // Every case uses sms7, so the version still comes out as 7 from the database even though
        // a version file is there.
        const QString message = noticeFor(sandbox, "sms7.sql", &c.data);
        EXPECT_EQ(Device::systemVersion(), QStringLiteral("7"));
        EXPECT_TRUE(message.contains(QStringLiteral("is present but cannot be used")))
            << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("has no"))) << message.toStdString();
        const QString logged = logLines().join(u'\n');
        EXPECT_TRUE(
            logged.contains(QStringLiteral("SystemVersion.plist is present but unusable")) &&
            logged.contains(QString::fromLatin1(c.logged)))
            << logged.toStdString();
    }
}

TEST(SystemVersionNotice, AKnownVersionNeedsNoNotice) {
    // A sandbox given version 6.1 needs no notice, and the version stays as given. The override is
    // cleared by hand because NoticeEnd is not used here.
    TestSandbox sandbox(QStringLiteral("6.1"), QStringLiteral("iPhone"));
    PlatformSettings::setOverride(QStringLiteral("deviceRoot"), sandbox.deviceRoot());
    EXPECT_FALSE(SystemVersionNotice::install());
    EXPECT_EQ(Device::systemVersion(), QStringLiteral("6.1"));
    PlatformSettings::setOverride(QStringLiteral("deviceRoot"), QString());
}
