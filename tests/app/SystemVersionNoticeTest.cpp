#include "app/SystemVersionNotice.h"

#include "platform/foundation/Device.h"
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
#include "tests/support/LogReader.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

// A copy without SystemVersion.plist, laid out as extractions come (private/var only): the
// generation comes from the message database's layout, is logged, and the user is told how to
// give the version.
TEST(SystemVersionNotice, WithoutSystemVersionPlistTheDatabaseLayoutGivesTheGeneration) {
    const struct {
        const char* sql;
        const char* generation;
    } cases[] = {{"sms4.sql", "4"}, {"sms5.sql", "5"}, {"sms7.sql", "7"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        TestSandbox sandbox(QString(), QStringLiteral("iPhone"));
        const QString root = sandbox.root() + QStringLiteral("/extraction");
        if (*c.sql != '\0') {
            ASSERT_TRUE(TestSandbox::buildDatabase(
                QString::fromLatin1(c.sql),
                root + QStringLiteral("/private/var/mobile/Library/SMS/sms.db")));
        }
        qputenv("PAPYRANT_DEVICE_ROOT", root.toUtf8());
        PlatformSettings::setOverride(QStringLiteral("deviceRoot"), root);
        View::setAnimationsEnabled(false);
        auto application = std::make_shared<Application>();
        auto window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->setRootViewController(std::make_shared<ViewController>());
        window->makeKeyAndVisible();

        ASSERT_TRUE(SystemVersionNotice::install());
        EXPECT_EQ(Device::systemVersion(), QString::fromLatin1(c.generation));
        ASSERT_TRUE(alertAppears(SystemVersionNotice::kTitle));
        AlertView* alert = UserInput::visibleAlert(SystemVersionNotice::kTitle);
        const QString message = alert->message();
        const std::weak_ptr<View> shown = alert->shared_from_this();
        EXPECT_TRUE(message.contains(QStringLiteral("--system-version"))) << message.toStdString();
        const QString logged = logLines().join(u'\n');
        EXPECT_TRUE(logged.contains(*c.generation == '\0'
                                        ? QStringLiteral("layout tells no generation")
                                        : QStringLiteral("using generation %1 from the message "
                                                         "database")
                                              .arg(QString::fromLatin1(c.generation))))
            << logged.toStdString();
        EXPECT_TRUE(pressAlertButton(SystemVersionNotice::kTitle, QStringLiteral("OK")));
        EXPECT_TRUE(waitUntil([&] { return shown.expired(); })) << "the closed notice is freed";
        EXPECT_FALSE(root.isEmpty() || QFileInfo::exists(root + QStringLiteral("/var")))
            << "nothing is created under the device root";
        PlatformSettings::setOverride(QStringLiteral("deviceRoot"), QString());
        Device::setFallbackSystemVersion(QString());
    }
}

TEST(SystemVersionNotice, AKnownVersionNeedsNoNotice) {
    TestSandbox sandbox(QStringLiteral("6.1"), QStringLiteral("iPhone"));
    PlatformSettings::setOverride(QStringLiteral("deviceRoot"), sandbox.deviceRoot());
    EXPECT_FALSE(SystemVersionNotice::install());
    EXPECT_EQ(Device::systemVersion(), QStringLiteral("6.1"));
    PlatformSettings::setOverride(QStringLiteral("deviceRoot"), QString());
}
