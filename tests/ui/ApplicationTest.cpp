/*
 * Tests the application lifecycle through a subclass that is its own delegate and records each
 * callback by name, and each URL it is asked to handle. Launching, minimising and restoring the
 * desktop window, and memory warnings are mapped onto delegate calls. A URL given to a second
 * start is forwarded to the running instance over a socket whose name comes from the test sandbox.
 * One test starts this test binary again as a child process that runs only the forwarding helper
 * test. Opening a URL goes through a static hook that can be replaced.
 */
#include "platform/ui/Application.h"

#include "platform/ui/ApplicationDelegate.h"
#include "tests/ui/UiFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QWidget>

namespace {
class RecordingApplication : public Application, public ApplicationDelegate {
public:
    QStringList calls;
    std::vector<QUrl> urls;
    void applicationDidFinishLaunching(Application*) override { calls << QStringLiteral("launch"); }
    void applicationDidBecomeActive(Application*) override { calls << QStringLiteral("active"); }
    void applicationWillResignActive(Application*) override { calls << QStringLiteral("resign"); }
    void applicationDidEnterBackground(Application*) override {
        calls << QStringLiteral("background");
    }
    void applicationWillEnterForeground(Application*) override {
        calls << QStringLiteral("foreground");
    }
    void applicationDidReceiveMemoryWarning(Application*) override {
        calls << QStringLiteral("memory");
    }
    bool handleOpenURL(Application*, const QUrl& url) override {
        urls.push_back(url);
        return true;
    }
};
} // namespace

TEST_F(UiFixture, LaunchThenMinimiseAndRestoreMapToBackgroundAndForeground) {
    RecordingApplication app;
    app.setDelegate(&app);
    const QUrl launchURL(QStringLiteral("db-q7tw2kd9ha4pn0x://1/connect?state=x"));
    // A launch URL yields both the launch callback and one handleOpenURL call with that URL.
    app.launch(launchURL);
    ASSERT_FALSE(app.calls.isEmpty());
    EXPECT_EQ(app.calls.first(), QStringLiteral("launch"));
    ASSERT_EQ(app.urls.size(), 1u);
    EXPECT_EQ(app.urls.front(), launchURL);

    // Clears the list so that only calls caused by the window-state changes below are checked.
    app.calls.clear();
    window->desktopWidget()->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(waitUntil([&] { return app.calls.contains(QStringLiteral("background")); }));
    EXPECT_EQ(app.applicationState(), ApplicationState::Background);
    window->desktopWidget()->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(waitUntil([&] { return app.calls.contains(QStringLiteral("foreground")); }));
    EXPECT_LT(app.calls.indexOf(QStringLiteral("background")),
              app.calls.indexOf(QStringLiteral("foreground")));
    EXPECT_NE(app.applicationState(), ApplicationState::Background);

    app.sendMemoryWarning();
    EXPECT_TRUE(app.calls.contains(QStringLiteral("memory")));
}

TEST_F(UiFixture, UrlFromASecondStartReachesTheRunningInstance) {
    RecordingApplication app;
    app.setDelegate(&app);
    ASSERT_TRUE(app.launch());
    const QUrl url(QStringLiteral("db-q7tw2kd9ha4pn0x://2/token?code=abc&state=xyz"));
    // The forward succeeds, but the delegate receives the URL later, so the test waits for it.
    ASSERT_TRUE(Application::forwardURLToRunningInstance(url));
    ASSERT_TRUE(waitUntil([&] { return !app.urls.empty(); }));
    EXPECT_EQ(app.urls.front(), url);
}

TEST(ApplicationSocket, NameFollowsTheSandboxSoInstancesNeverMeet) {
    QString first;
    {
        TestSandbox sandbox;
        first = Application::instanceSocketName();
        // In a fresh sandbox no instance is listening, so forwarding fails within the 200 timeout.
        EXPECT_FALSE(
            Application::forwardURLToRunningInstance(QUrl(QStringLiteral("x-test://nobody")), 200));
    }
    TestSandbox other;
    EXPECT_NE(Application::instanceSocketName(), first);
}

TEST_F(UiFixture, OpenUrlGoesThroughTheReplaceableHook) {
    Application app;
    std::vector<QUrl> opened;
    Application::setOpenURLHook([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(app.openURL(QUrl(QStringLiteral("mailto:support@example.org"))));
    // An empty URL is rejected without reaching the hook, so only the mailto URL is recorded.
    EXPECT_FALSE(app.openURL(QUrl()));
    // An empty hook is set back so that later calls do not reach the lambda, which captures this
    // test's local vector.
    Application::setOpenURLHook({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().scheme(), QStringLiteral("mailto"));
    app.setIdleTimerDisabled(true);
    EXPECT_TRUE(app.isIdleTimerDisabled());
    EXPECT_EQ(Application::sharedApplication(), &app);
}

// Run as a second process by the test below: hands its URL to the instance on its sandbox.
TEST(ApplicationSocket, SecondProcessForwardsItsUrl) {
    const QString url = qEnvironmentVariable("PAPYRANT_TEST_FORWARD_URL");
    if (url.isEmpty()) {
        // Skipped in ordinary runs; only the parent test sets the variable that gives this run a
        // URL.
        GTEST_SKIP()
            << "only runs as the second process of UrlFromASecondProcessReachesTheDelegate";
    }
    EXPECT_TRUE(Application::forwardURLToRunningInstance(QUrl(url)));
}

TEST_F(UiFixture, UrlFromASecondProcessReachesTheDelegate) {
    RecordingApplication app;
    app.setDelegate(&app);
    ASSERT_TRUE(app.launch());
    const QString url = QStringLiteral("db-q7tw2kd9ha4pn0x://oauth/done?code=42");
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PAPYRANT_TEST_FORWARD_URL"), url);
    second.setProcessEnvironment(environment);
    // The filter makes the child run only the forwarding helper, and the inserted variable gives
    // it the URL.
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ApplicationSocket.SecondProcessForwardsItsUrl")});
    ASSERT_TRUE(waitUntil([&] { return !app.urls.empty(); }, 20000));
    EXPECT_EQ(app.urls.front(), QUrl(url));
    // The event loop above may already have seen the process end; waitForFinished is false then.
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(20000));
    // A normal exit with code 0 means the helper test ran and its forward succeeded.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
}
