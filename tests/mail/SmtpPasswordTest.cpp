#include "platform/mail/SmtpPassword.h"

#include "platform/ui/Application.h"
#include "tests/common/DesktopApplicationFixture.h"
#include "tests/common/TestSandbox.h"

#include <QProcess>
#include <gtest/gtest.h>

// A password given in the environment is read once and taken out of it: it still logs in, but
// the programs started afterwards (the desktop's link handler, any other child) never see it.
TEST(SmtpPassword, LeavesTheEnvironmentSoNoProgramStartedLaterInheritsIt) {
    const DesktopApplicationFixture& desktop = DesktopApplicationFixture::instance();
    desktop.clearRecord();
    SmtpPassword::forget();
    qputenv("PAPYRANT_SMTP_PASSWORD", "child-must-not-see");

    SmtpPassword::takeFromEnvironment();

    EXPECT_FALSE(qEnvironmentVariableIsSet("PAPYRANT_SMTP_PASSWORD"));
    EXPECT_EQ(SmtpPassword::lookup(QStringLiteral("127.0.0.1"), QStringLiteral("anna")),
              QByteArray("child-must-not-see"));

    Application application;
    ASSERT_TRUE(application.openURL(QUrl(QStringLiteral("https://example.org/after"))));
    ASSERT_TRUE(waitUntil([&] { return !desktop.recordedFile().isEmpty(); }, 10000));
    EXPECT_EQ(desktop.recordedFile(), QStringLiteral("https://example.org/after"));
    const QByteArray handlerEnvironment = desktop.recordedEnvironment();
    EXPECT_TRUE(handlerEnvironment.contains("PATH=")) << handlerEnvironment.toStdString();
    EXPECT_FALSE(handlerEnvironment.contains("child-must-not-see"));
    EXPECT_FALSE(handlerEnvironment.contains("PAPYRANT_SMTP_PASSWORD"));

    QProcess child;
    child.start(QStringLiteral("/usr/bin/env"), QStringList());
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_FALSE(child.readAllStandardOutput().contains("child-must-not-see"));
    SmtpPassword::forget();
}
