/*
 * Tests the application object's lifecycle handlers. At launch it builds a window the size of the
 * screen with the welcome screen in it. The consensus.txt marker is written on entering the
 * background and on terminate, and consumed on entering the foreground; when it is absent, the
 * data folder is emptied. Other tests cover the memory-warning key, URL callbacks with a scripted
 * cloud session and a counting upload screen, the network indicator's request count, and the
 * session-ended alert. Process tests start the binary from PAPYRANT_BUILD_DIR and cover
 * termination signals and a second start. In-process tests rely on LaunchedApp or TestSandbox to
 * keep their files apart, and read the log through logEntries and logText.
 */
#include "app/QuorvelApplication.h"

#include "app/MemoryWarningKey.h"
#include "platform/cloud/CloudSession.h"
#include "platform/cloud/UploadStarter.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ViewController.h"
#include "support/VelmoraPreferences.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/UiTestHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Reads consensus.txt from the sandbox home. A missing file gives "(none)", so a check against
// "OK" fails visibly instead of matching an empty value.
QByteArray marker(const TestSandbox& sandbox) {
    return FileManager::readFile(sandbox.home() + QStringLiteral("/consensus.txt"))
        .value_or(QByteArray("(none)"));
}

// Creates the parent folders first. section(u'/', 0, -2) drops the last component, so
// home/folder/inner.pdf makes home/folder.
void writeFile(const QString& path, const QByteArray& content = "x") {
    QDir().mkpath(path.section(u'/', 0, -2));
    ASSERT_TRUE(FileManager::writeFileAtomically(path, content)) << path.toStdString();
}

// A cloud session that answers as told and an upload screen that counts its starts.
class ScriptedSession : public CloudSession {
public:
    // handles is what handleOpenURL returns and linked is what isLinked returns, so each case
    // picks the branch the application takes.
    ScriptedSession(bool handles, bool linked) : handles_(handles), linked_(linked) {}
    bool handleOpenURL(const QUrl&) override { return handles_; }
    bool isLinked() const override { return linked_; }
    // Counts relinks so the alert test can tell Relink from Cancel.
    bool link() override {
        ++links;
        return true;
    }
    int links = 0;

private:
    bool handles_;
    bool linked_;
};

// Both a screen and an UploadStarter, so the application can hold it as its waiting upload screen
// and call startUploading, which is counted in starts.
class CountingUploadScreen : public ViewController, public UploadStarter {
public:
    void startUploading() override { ++starts; }
    int starts = 0;
};

// Installs the session as the shared one for its lifetime and resets it to null in the destructor,
// so no scripted session outlives its test.
class SessionOverride {
public:
    explicit SessionOverride(std::shared_ptr<CloudSession> session) {
        CloudSession::setSharedSession(std::move(session));
    }
    ~SessionOverride() { CloudSession::setSharedSession(nullptr); }
};

} // namespace

TEST(QuorvelApplication, LaunchShowsTheWelcomeScreenInAWindowOfTheScreensSize) {
    TestSandbox sandbox;
    View::setAnimationsEnabled(false);
    auto app = std::make_shared<QuorvelApplication>();
    // stderr is captured around the launch because the window size is printed to the console, not
    // to the log, as the checks below show.
    testing::internal::CaptureStderr();
    app->applicationDidFinishLaunching(app.get());
    const std::string console = testing::internal::GetCapturedStderr();

    // The size is printed with six decimals.
    EXPECT_NE(console.find("Windows Size: 320.000000 480.000000\n"), std::string::npos) << console;
    ASSERT_NE(app->window(), nullptr);
    EXPECT_EQ(app->window()->frame(), Screen::mainScreen().bounds());
    EXPECT_TRUE(app->window()->isKeyWindow());
    EXPECT_EQ(app->window()->rootViewController(), app->welcomeViewController());
    EXPECT_TRUE(app->welcomeViewController()->view()->isVisibleOnScreen());
    EXPECT_EQ(logEntries().value(0), QStringLiteral("applicationDidFinishLaunching"));
    EXPECT_FALSE(logText().contains("Windows Size"));

    app->applicationDidBecomeActive(app.get());
    // With a welcome screen already present, becoming active does not log the null-root complaint.
    EXPECT_FALSE(logText().contains("rootview"));
    // Dropping the last reference destroys the application, whose final log entry is the
    // deallocation line.
    app.reset();
    EXPECT_EQ(logEntries().last(), QStringLiteral("DEV:App deallocating"));
}

TEST(QuorvelApplication, BecomingActiveWithoutAWelcomeScreenMakesOne) {
    TestSandbox sandbox;
    QuorvelApplication app;
    // Without a launch there is no welcome controller. Becoming active logs the SEVERE line and
    // creates one.
    app.applicationDidBecomeActive(&app);
    EXPECT_NE(app.welcomeViewController(), nullptr);
    EXPECT_TRUE(logEntries().contains(QStringLiteral("SEVERE:The rootview controller is null!")));
}

TEST(QuorvelApplication, BackgroundThenForegroundKeepsTheFilesAndConsumesTheMarker) {
    LaunchedApp launched;
    const QString home = launched.sandbox.home();
    writeFile(home + QStringLiteral("/message-0.pdf"));
    writeFile(home + QStringLiteral("/message.zip"));

    // Entering the background writes "OK" to the marker. Entering the foreground then deletes the
    // marker and, having found it, leaves the data folder untouched.
    launched.app->applicationDidEnterBackground(launched.app.get());
    EXPECT_EQ(marker(launched.sandbox), QByteArray("OK"));

    launched.app->applicationWillEnterForeground(launched.app.get());
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/consensus.txt")));
    // The log file written by the launch is listed too.
    EXPECT_EQ(FileManager::contentsOfDirectory(home),
              QStringList({QStringLiteral("Papyrant.log"), QStringLiteral("message-0.pdf"),
                           QStringLiteral("message.zip")}));
}

TEST(QuorvelApplication, ForegroundWithoutMarkerEmptiesTheDataFolderAndNothingElse) {
    LaunchedApp launched;
    const TestSandbox& sandbox = launched.sandbox;
    const QString home = sandbox.home();
    const QString outside = sandbox.root() + QStringLiteral("/outside");
    writeFile(outside + QStringLiteral("/keep.txt"));
    // The device root and the outside folder lie outside home, so emptying home must not touch
    // them.
    writeFile(sandbox.deviceRoot() + QStringLiteral("/var/mobile/Library/SMS/sms.db"));
    writeFile(home + QStringLiteral("/preferences.plist"));
    writeFile(home + QStringLiteral("/message-0.pdf"));
    writeFile(home + QStringLiteral("/message-1.pdf"));
    writeFile(home + QStringLiteral("/folder/inner.pdf"));
    // The link points outside home. Emptying the folder must remove the link itself, not what it
    // points at.
    ASSERT_TRUE(QFile::link(outside, home + QStringLiteral("/link")));
    ASSERT_EQ(FileManager::contentsOfDirectory(home).size(), 6); // with the log file

    launched.app->applicationWillEnterForeground(launched.app.get());
    // No marker means the foreground step removes every entry of home, the log file included, but
    // keeps the home folder itself.
    EXPECT_TRUE(FileManager::contentsOfDirectory(home).isEmpty());
    EXPECT_TRUE(QFile::exists(home));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(
        QFile::exists(sandbox.deviceRoot() + QStringLiteral("/var/mobile/Library/SMS/sms.db")));
}

// On a device nobody makes the data folder before the conversation list does.
TEST(QuorvelApplication, MarkerWithoutDataFolderIsLostQuietly) {
    // On an iPhone sandbox the data folder lies under the phone path, and nothing has made it yet.
    TestSandbox sandbox(QStringLiteral("6.1"), QStringLiteral("iPhone"));
    QuorvelApplication app;
    const QString docs = sandbox.phonePath(QStringLiteral("/var/mobile/Library/Papyrant"));
    app.applicationDidEnterBackground(&app);
    // Entering the background does not create the folder just to hold the marker.
    EXPECT_FALSE(QFile::exists(docs));
    app.applicationWillEnterForeground(&app);
    EXPECT_FALSE(QFile::exists(docs));
    // The device root stays empty, so neither step wrote anywhere.
    EXPECT_EQ(FileManager::contentsOfDirectory(sandbox.deviceRoot()), QStringList());
}

// Each test runs in a process of its own, so the preferences store does not exist yet here.
TEST(QuorvelApplication, TerminationCreatesThePreferencesStoreAndWritesTheMarker) {
    LaunchedApp launched;
    // The launch alone has not created the preferences store.
    EXPECT_FALSE(logText().contains("VelmoraPreferences init"));
    // Terminate writes the marker and creates the shared preferences, whose file lies in the data
    // folder under the phone path.
    launched.app->applicationWillTerminate(launched.app.get());
    EXPECT_EQ(marker(launched.sandbox), QByteArray("OK"));
    const QStringList entries = logEntries();
    EXPECT_TRUE(entries.contains(QStringLiteral("DEV:VelmoraPreferences init")));
    EXPECT_EQ(VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"))->filePath(),
              launched.sandbox.phonePath(
                  QStringLiteral("/var/mobile/Library/Papyrant/preferences.plist")));
}

TEST(QuorvelApplication, MemoryWarningIsOnlyLoggedAndCtrlShiftMRaisesIt) {
    LaunchedApp launched;
    MemoryWarningKey::install();
    // Ctrl+Shift+M raises one warning. The plain M sent after it must not, which is why the count
    // must be exactly one.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(launched.app->window()->widget(), &press);
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier);
    QCoreApplication::sendEvent(launched.app->window()->widget(), &plain);
    EXPECT_EQ(logEntries().count(QStringLiteral("SEVERE:Received Memory Warning!")), 1);
    // The warning is only logged: the root view controller is still the welcome screen.
    EXPECT_EQ(launched.app->window()->rootViewController(), launched.welcome());
}

TEST(QuorvelApplication, OpenURLReachesTheWaitingUploadScreenOnlyOnceLinked) {
    struct Case {
        const char* name;
        bool handles;
        bool linked;
        QStringList entries;
        int starts;
        bool stillWaiting;
    };
    // A URL that goes to the session; the three cases differ only in how the scripted session
    // answers.
    const QString address = QStringLiteral("db-appkey://oauth/connect");
    const std::vector<Case> cases = {
        {"not the session's URL",
         false,
         false,
         {QStringLiteral("DEV:handleOpenURL"), QStringLiteral("CRITICAL:Dropbox error"),
          QStringLiteral("CRITICAL:") + address},
         0,
         true},
        {"handled, not linked",
         true,
         false,
         {QStringLiteral("DEV:handleOpenURL"), QStringLiteral("CRITICAL:") + address,
          QStringLiteral("CRITICAL:Cannot link dropbox")},
         0,
         true},
        {"linked",
         true,
         true,
         {QStringLiteral("DEV:handleOpenURL"), QStringLiteral("App linked successfully!")},
         1,
         false},
    };
    // Each case gets a fresh application, session and screen. Log entries are compared from the
    // count taken just before the call.
    for (const Case& c : cases) {
        LaunchedApp launched;
        const SessionOverride session(std::make_shared<ScriptedSession>(c.handles, c.linked));
        auto screen = std::make_shared<CountingUploadScreen>();
        launched.app->setDbViewController(screen);
        const qsizetype before = logEntries().size();

        // The answer's query holds the authorisation: it never reaches the log.
        EXPECT_TRUE(launched.app->handleOpenURL(
            launched.app.get(), QUrl(address + QStringLiteral("?oauth_token_secret=s3cr3t"))))
            << c.name;
        // handleOpenURL returns true in every case; the log entries and the screen's start count
        // tell the cases apart. Only a linked session starts the upload and clears the waiting
        // screen. The logged URL is the address without its query.
        EXPECT_EQ(logEntries().mid(before), c.entries) << c.name;
        EXPECT_FALSE(logText().contains("s3cr3t")) << c.name;
        EXPECT_EQ(screen->starts, c.starts) << c.name;
        EXPECT_EQ(launched.app->dbViewController() == screen, c.stillWaiting) << c.name;
    }
}

TEST(QuorvelApplication, SecondLinkedCallbackFindsNoUploadScreen) {
    LaunchedApp launched;
    const SessionOverride session(std::make_shared<ScriptedSession>(true, true));
    auto screen = std::make_shared<CountingUploadScreen>();
    launched.app->setDbViewController(screen);
    // This first call starts the upload and clears the waiting screen, so the second call finds
    // none.
    launched.app->handleOpenURL(launched.app.get(),
                                QUrl(QStringLiteral("db-appkey://oauth/connect")));
    const qsizetype before = logEntries().size();
    EXPECT_TRUE(launched.app->handleOpenURL(launched.app.get(),
                                            QUrl(QStringLiteral("db-appkey://oauth/connect"))));
    EXPECT_EQ(logEntries().mid(before),
              QStringList({QStringLiteral("DEV:handleOpenURL"),
                           QStringLiteral("App linked successfully!"),
                           QStringLiteral("CRITICAL:NO DBVIEWCONTROLLER")}));
    // Still one start: the second callback does not reach the old screen.
    EXPECT_EQ(screen->starts, 1);
    EXPECT_EQ(launched.app->dbViewController(), nullptr);
}

TEST(QuorvelApplication, DefaultCloudSessionHandlesNoURL) {
    LaunchedApp launched;
    // With no override, the default session handles no URL, so the URL is logged as an error; the
    // call still returns true.
    EXPECT_TRUE(launched.app->handleOpenURL(launched.app.get(),
                                            QUrl(QStringLiteral("https://example.com/page"))));
    const QStringList entries = logEntries();
    EXPECT_EQ(entries.mid(entries.size() - 2),
              QStringList({QStringLiteral("CRITICAL:Dropbox error"),
                           QStringLiteral("CRITICAL:https://example.com/page")}));
}

TEST(QuorvelApplication, NetworkIndicatorFollowsTheCountOfRequests) {
    LaunchedApp launched;
    QuorvelApplication& app = *launched.app;
    const auto visible = [&] {
        return app.isNetworkActivityIndicatorVisible();
    };

    // Two starts and one stop leave one request outstanding, so the indicator stays on, on the
    // window's status bar as well.
    app.networkRequestStarted();
    app.networkRequestStarted();
    app.networkRequestStopped();
    EXPECT_TRUE(visible());
    EXPECT_TRUE(app.window()->statusBar()->isNetworkActivityIndicatorVisible());
    app.networkRequestStopped();
    EXPECT_FALSE(visible());

    // A stop with nothing outstanding goes below zero; the next start only brings it back.
    app.networkRequestStopped();
    EXPECT_EQ(QuorvelApplication::outstandingRequests(), -1);
    EXPECT_FALSE(visible());
    app.networkRequestStarted();
    // Going from -1 to 0 leaves no positive count, so the indicator stays off until a second start
    // brings the count to 1.
    EXPECT_EQ(QuorvelApplication::outstandingRequests(), 0);
    EXPECT_FALSE(visible());
    app.networkRequestStarted();
    EXPECT_TRUE(visible());
    app.networkRequestStopped();
    EXPECT_FALSE(visible());
}

TEST(QuorvelApplication, EndedSessionAlertLinksAgainOnRelinkAndOnlyClosesOnCancel) {
    LaunchedApp launched;
    auto session = std::make_shared<ScriptedSession>(true, false);
    SessionOverride installed(session);
    const qsizetype before = logEntries().size();
    // Cancel runs first, then Relink, on the same session, so links goes from 0 to 1.
    for (const QString& button : {QStringLiteral("Cancel"), QStringLiteral("Relink")}) {
        launched.app->sessionDidReceiveAuthorizationFailure(session.get(), QStringLiteral("1234"));
        ASSERT_TRUE(alertAppears(QStringLiteral("Dropbox Session Ended")));
        AlertView* alert = UserInput::visibleAlert(QStringLiteral("Dropbox Session Ended"));
        EXPECT_EQ(alert->message(), QStringLiteral("Do you want to relink?"));
        EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("Cancel"));
        EXPECT_EQ(alert->buttonTitleAtIndex(1), QStringLiteral("Relink"));
        ASSERT_TRUE(pressAlertButton(QStringLiteral("Dropbox Session Ended"), button));
        EXPECT_TRUE(waitUntil([] { return AlertView::alerts().empty(); }));
        // The alert reports its dismissal on the next turn, to the application still alive then.
        QCoreApplication::processEvents();
        EXPECT_EQ(session->links, button == QStringLiteral("Relink") ? 1 : 0);
    }
    // The alerts and their buttons add nothing to the log.
    EXPECT_EQ(logEntries().size(), before);
    // Once the alert is gone, no controller is left presented over the root.
    EXPECT_EQ(launched.app->window()->rootViewController()->presentedViewController(), nullptr);
}

// Logout, shutdown and `kill`: the running program ends as if its window were closed.
TEST(QuorvelApplication, TerminationSignalsEndTheProgramAsClosingTheWindowDoes) {
    // Each signal gets its own sandbox and process, so one signal's marker and log cannot satisfy
    // the next signal's checks.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TestSandbox sandbox;
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(PAPYRANT_BUILD_DIR "/papyrant"), QStringList());
        ASSERT_TRUE(program.waitForStarted(10000));
        // Waits for the launch line in the log so the signal reaches a running application, not
        // one still starting.
        ASSERT_TRUE(waitUntil(
            [] { return logLines().contains(QStringLiteral("applicationDidFinishLaunching")); },
            20000))
            << "signal " << signal << ": " << program.readAll().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        // The process may already be gone by the time its state is checked.
        ASSERT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "signal " << signal;
        EXPECT_EQ(program.exitCode(), 0) << "signal " << signal;
        // The "OK" marker and the deallocation line show the normal termination path ran, as it
        // does when the window is closed.
        EXPECT_EQ(marker(sandbox), QByteArray("OK")) << "signal " << signal;
        EXPECT_TRUE(logLines().contains(QStringLiteral("DEV:App deallocating")))
            << "signal " << signal << ": " << logText().toStdString();
    }
}

// A second start on the same sandbox wakes the first one up and says so; options it cannot apply
// (the running instance keeps its device root and screen) make it fail instead of passing silently.
TEST(QuorvelApplication, SecondStartSaysTheFirstRunsAndFailsWhenItsOptionsCannotApply) {
    TestSandbox sandbox;
    QProcess first;
    first.start(QStringLiteral(PAPYRANT_BUILD_DIR "/papyrant"), QStringList());
    // The first instance runs for the whole test; each case starts a second one on the same
    // sandbox, which must exit within 20 seconds.
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(waitUntil(
        [] { return logLines().contains(QStringLiteral("applicationDidFinishLaunching")); },
        20000));

    // With no options the second start exits 0. A device root it cannot apply makes it exit 1 with
    // "not applied". A misspelled option is reported as unknown and ignored, after which the start
    // behaves like one with no options.
    const struct {
        QStringList arguments;
        int exitCode;
        QStringList says;
    } cases[] = {
        {{}, 0, {QStringLiteral("already running: its window was brought to the front")}},
        {{QStringLiteral("--device-root"), sandbox.home()}, 1, {QStringLiteral("not applied")}},
        {{QStringLiteral("--devise-root=/x")},
         0,
         {QStringLiteral("Ignoring an unknown option: --devise-root"),
          QStringLiteral("already running")}},
    };
    for (const auto& c : cases) {
        const std::string name = c.arguments.join(u' ').toStdString();
        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(PAPYRANT_BUILD_DIR "/papyrant"), c.arguments);
        ASSERT_TRUE(second.waitForFinished(20000)) << name;
        const QString output = QString::fromUtf8(second.readAll());
        EXPECT_EQ(second.exitCode(), c.exitCode) << name << ": " << output.toStdString();
        for (const QString& line : c.says) {
            EXPECT_TRUE(output.contains(line)) << name << ": " << output.toStdString();
        }
    }
    // None of the second starts stopped the first one; it is then ended with SIGTERM.
    EXPECT_EQ(first.state(), QProcess::Running);
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGTERM), 0);
    EXPECT_TRUE(first.state() == QProcess::NotRunning || first.waitForFinished(20000));
}
