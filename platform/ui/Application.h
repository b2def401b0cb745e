#pragma once

#include "platform/ui/UiTypes.h"

#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class ApplicationDelegate;
class QLocalServer;
class QObject;
class Window;

// The application object: runs the event loop, reports the lifecycle to its delegate and owns
// the process-wide switches (idle timer, network activity indicator, opening URLs).
//
// How the desktop maps the phone's lifecycle:
// - launch: applicationDidFinishLaunching once the event loop is about to start; a URL given on
//   the command line follows through handleOpenURL;
// - the window gaining activation: applicationDidBecomeActive; losing it:
//   applicationWillResignActive;
// - minimising the window: applicationDidEnterBackground; restoring it:
//   applicationWillEnterForeground (then applicationDidBecomeActive);
// - quitting (closing the window): applicationWillTerminate; SIGTERM, SIGINT and SIGHUP quit
//   the same way (handed to the event loop, see TerminationSignals), and so does the end of the
//   desktop session (the session manager has the windows closed);
// - `papyrant URL` while an instance runs on the same sandbox: the second process hands the URL
//   over a local socket (owner-only access) and exits; the running instance calls handleOpenURL.
//   Which of two starts runs is settled by the sandbox's InstanceLock, held for the life of the
//   running process; only its holder listens on the socket;
// - memory warnings: sendMemoryWarning() (the desktop has no such signal of its own).
// Gestures: a three-finger pan is Shift + drag with the left mouse button (Ctrl + drag: two
// fingers; a plain drag: one), see PanGestureRecognizer.
class Application {
public:
    using Factory = std::function<std::shared_ptr<Application>()>;
    using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;

    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The program's entry point: reads the platform options (--device-root DIR,
    // --system-version V, --device-model M, --screen phone|tablet, --scale N) and an optional
    // URL, forwards the URL to a running instance or starts this one, then runs the event loop.
    // Without a delegate factory the application object must itself be an ApplicationDelegate.
    static int main(int argc, char** argv, const Factory& applicationFactory,
                    const DelegateFactory& delegateFactory = {});

    static Application* sharedApplication();

    ApplicationDelegate* delegate() const { return delegate_; }
    void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }
    ApplicationState applicationState() const { return state_; }
    Window* keyWindow() const;

    // Starts the platform side inside a running QApplication: listens for forwarded URLs,
    // follows the window's lifecycle, calls applicationDidFinishLaunching and then handleOpenURL
    // with the launch URL. False when the URL socket cannot be opened (the launch goes on).
    bool launch(const std::optional<QUrl>& launchURL = {});

    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setNetworkActivityIndicatorVisible(bool visible);
    bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }

    // Hands the URL to the desktop's handler for its scheme (browser, mail program); tests
    // replace the hook or the desktop's handlers.
    bool openURL(const QUrl& url);
    static void setOpenURLHook(std::function<bool(const QUrl&)> hook);

    // Reports a URL to the delegate as the phone does for its URL schemes.
    bool handleOpenURL(const QUrl& url);
    // The delegate's and every screen's memory warning.
    void sendMemoryWarning();

    // The local socket a running instance listens on; derived from the sandbox folder, so
    // instances (and tests) on different sandboxes never meet.
    static QString instanceSocketName();
    // Sends the URL to the instance running on this sandbox; false when none answers.
    static bool forwardURLToRunningInstance(const QUrl& url, int timeoutMs = 3000);

private:
    class LifecycleWatcher;
    void applicationStateChanged(bool active);
    void windowStateChanged(bool minimized);
    void aboutToQuit();
    void receiveConnection();

    ApplicationDelegate* delegate_ = nullptr;
    ApplicationState state_ = ApplicationState::Inactive;
    bool idleTimerDisabled_ = false;
    bool networkActivity_ = false;
    bool launched_ = false;
    bool terminated_ = false;
    QLocalServer* server_ = nullptr;
    QObject* watcher_ = nullptr;
};
