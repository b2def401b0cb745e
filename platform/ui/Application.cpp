/*
 * Runs the program and forwards Qt's application events to the delegate. main parses options and a
 * launch URL, creates the QApplication, settles which start runs on the sandbox, then builds the
 * Application and its delegate and calls launch from the first turn of the event loop. launch
 * listens on a local socket named after the sandbox so that later starts can forward their URLs,
 * and installs LifecycleWatcher, which turns Qt's focus and minimise events into the delegate's
 * active, background and termination calls. The state moves between Active and Inactive with
 * focus, goes to Background on minimising, and aboutToQuit stops all further delivery.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/ConsoleLog.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/foundation/TerminationSignals.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/InstanceLock.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <gio/gio.h>

namespace {
// Set by each constructor; the destructor clears it only when it still points at that instance.
Application* sharedInstance = nullptr;
// A forwarded URL is one line; anything longer is not a URL this program handles.
constexpr qint64 kMaxMessage = 64 * 1024;
// How long a start that lost the sandbox to another waits for that one to listen: it may have
// started at the same moment and still be loading.
constexpr qint64 kHolderAnswerMs = 30000;

// Run means this start holds the lock or could not lock at all; Forwarded means a running instance
// took the URL; NoAnswer means the lock holder never listened.
enum class Start { Run, Forwarded, NoAnswer };

// Settles which start runs on the sandbox: the one holding its lock. Any other hands its URL (or
// a wake-up) to the holder once the holder listens.
Start settleInstance(const std::optional<QUrl>& launchURL) {
    const QString sandbox = Paths::sandbox();
    const QUrl url = launchURL.value_or(QUrl());
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // When the lock cannot be taken at all, it tries one forward and otherwise runs itself, so
        // a failure to lock never blocks the start.
        switch (InstanceLock::acquire(sandbox)) {
        case InstanceLock::Result::Acquired:
            return Start::Run;
        case InstanceLock::Result::Unavailable:
            ConsoleLog::write(QStringLiteral("Cannot lock the sandbox ") + sandbox +
                              QStringLiteral(" against a second instance"));
            return Application::forwardURLToRunningInstance(url, 1000) ? Start::Forwarded
                                                                       : Start::Run;
        case InstanceLock::Result::HeldElsewhere:
            break;
        }
        // While another start holds the lock, this loop alternates between forwarding and retrying
        // the lock every 100 ms for up to 30 s. Retrying lets this start take over if the holder
        // exits meanwhile.
        if (Application::forwardURLToRunningInstance(url, 1000)) {
            return Start::Forwarded;
        }
        if (waited.elapsed() > kHolderAnswerMs) {
            return Start::NoAnswer;
        }
        // This blocks the calling thread, which is fine because it runs before the event loop
        // starts.
        QThread::msleep(100);
    }
}

std::function<bool(const QUrl&)>& openURLHook() {
    // Empty by default; when set, openURL hands every URL to it.
    static std::function<bool(const QUrl&)> hook;
    return hook;
}

// Warns depth first: the controller itself, then each child, then its chain of presented
// controllers.
void warnMemory(const std::shared_ptr<ViewController>& controller) {
    if (!controller) {
        return;
    }
    controller->didReceiveMemoryWarning();
    for (const auto& child : controller->childViewControllers()) {
        warnMemory(child);
    }
    warnMemory(controller->presentedViewController());
}
} // namespace

class Application::LifecycleWatcher : public QObject {
public:
    LifecycleWatcher(Application* application, QObject* parent)
        : QObject(parent), application_(application) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ApplicationStateChange && watched == qApp) {
            application_->applicationStateChanged(qApp->applicationState() ==
                                                  Qt::ApplicationActive);
        } else if (event->type() == QEvent::WindowStateChange) {
            Window* window = application_->keyWindow();
            // Only minimise changes of the key window's desktop widget count; other windows are
            // ignored.
            if (window != nullptr && watched == window->desktopWidget()) {
                application_->windowStateChanged(window->desktopWidget()->isMinimized());
            }
        }
        // Returning false lets every event continue on to its target.
        return false;
    }

private:
    Application* application_;
};

Application::Application() {
    sharedInstance = this;
}

Application::~Application() {
    if (watcher_ != nullptr) {
        // The watcher has no parent, so it is removed and deleted here explicitly.
        qApp->removeEventFilter(watcher_);
        delete watcher_;
    }
    delete server_;
    if (sharedInstance == this) {
        sharedInstance = nullptr;
    }
}

Application* Application::sharedApplication() {
    return sharedInstance;
}

Window* Application::keyWindow() const {
    return Window::keyWindow();
}

QString Application::instanceSocketName() {
    const QByteArray key = Paths::sandbox().toUtf8();
    // The first 20 hex digits of a SHA-256 of the sandbox path, so every start on the same sandbox
    // arrives at the same socket name.
    const QByteArray hash =
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(20);
    return QStringLiteral("papyrant-") + QString::fromLatin1(hash);
}

bool Application::forwardURLToRunningInstance(const QUrl& url, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(instanceSocketName());
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    // The message ends in a newline, as receiveConnection expects. An empty URL sends a bare
    // newline, which the holder treats as a wake-up.
    socket.write(url.toEncoded() + '\n');
    socket.flush();
    // Reports success only once every byte has left the socket's buffer.
    const bool written = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

int Application::main(int argc, char** argv, const Factory& applicationFactory,
                      const DelegateFactory& delegateFactory) {
    static const QMap<QString, QString> optionKeys = {
        {QStringLiteral("--device-root"), QStringLiteral("deviceRoot")},
        {QStringLiteral("--system-version"), QStringLiteral("systemVersion")},
        {QStringLiteral("--device-model"), QStringLiteral("deviceModel")},
        {QStringLiteral("--screen"), QStringLiteral("screen")},
        {QStringLiteral("--scale"), QStringLiteral("scale")},
    };
    std::optional<QUrl> launchURL;
    bool optionsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Accepts both "--scale=2" and "--scale 2". An option given last with no value still
        // counts as given, but sets nothing.
        const qsizetype eq = arg.indexOf(u'=');
        const QString name = eq > 0 ? arg.left(eq) : arg;
        if (optionKeys.contains(name)) {
            optionsGiven = true;
            if (eq > 0) {
                PlatformSettings::setOverride(optionKeys.value(name), arg.mid(eq + 1));
            } else if (i + 1 < argc) {
                PlatformSettings::setOverride(optionKeys.value(name),
                                              QString::fromLocal8Bit(argv[++i]));
            }
        } else if (!arg.startsWith(u'-')) {
            // Any argument that does not start with a dash must parse strictly and have a scheme;
            // if several do, the last one wins.
            const QUrl url(arg, QUrl::StrictMode);
            if (url.isValid() && !url.scheme().isEmpty()) {
                launchURL = url;
            } else {
                ConsoleLog::write(QStringLiteral("Ignoring an argument that is not a URL"));
            }
        } else if (arg.startsWith(QStringLiteral("--"))) {
            // Single-dash arguments are Qt's own (-platform, -style); a mistyped option of ours
            // would otherwise start the application as if it had not been given.
            ConsoleLog::write(QStringLiteral("Ignoring an unknown option: ") + name);
        }
    }
    // Qt requires this policy to be set before the QApplication is constructed.
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Papyrant"));
    // Logout, shutdown and `kill` end the application as closing its window does.
    TerminationSignals::install([](int signal) {
        ConsoleLog::write(QStringLiteral("Ending on signal %1").arg(signal));
        QCoreApplication::quit();
    });

    // One instance per sandbox: a second start hands its URL (or just a wake-up) to the first.
    const Start start = settleInstance(launchURL);
    if (start == Start::NoAnswer) {
        ConsoleLog::write(QStringLiteral("Papyrant is already running on this sandbox but does "
                                         "not answer; close it first"));
        return 1;
    }
    if (start == Start::Forwarded) {
        ConsoleLog::write(launchURL
                              ? QStringLiteral("Papyrant is already running: the URL went to it")
                              : QStringLiteral("Papyrant is already running: its window "
                                               "was brought to the front"));
        if (optionsGiven) {
            // The running instance keeps its own device root, version and screen.
            ConsoleLog::write(QStringLiteral("The options of this start were not applied; close "
                                             "the running Papyrant first"));
            // A nonzero status tells the caller that the options it passed did not take effect.
            return 1;
        }
        return 0;
    }

    std::shared_ptr<Application> application = applicationFactory();
    std::shared_ptr<ApplicationDelegate> ownedDelegate;
    ApplicationDelegate* delegate = nullptr;
    if (delegateFactory) {
        ownedDelegate = delegateFactory();
        delegate = ownedDelegate.get();
    } else {
        // Without a delegate factory, the application may act as its own delegate; if it does not,
        // the delegate stays null.
        delegate = dynamic_cast<ApplicationDelegate*>(application.get());
    }
    application->setDelegate(delegate);
    // Deferred until exec is running. Capturing by reference is valid because the local
    // application outlives exec.
    QTimer::singleShot(0, &qtApplication,
                       [&application, launchURL] { application->launch(launchURL); });
    const int status = QApplication::exec();
    // After exec returns, the delegate is released before the application while the QApplication
    // still exists.
    ownedDelegate.reset();
    application.reset();
    return status;
}

bool Application::launch(const std::optional<QUrl>& launchURL) {
    if (launched_) {
        // A repeated call launches nothing again and only reports whether a server exists.
        return server_ != nullptr;
    }
    launched_ = true;
    bool listening = false;
    server_ = new QLocalServer();
    // Restricts the socket to the same user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = instanceSocketName();
    // Only the holder of the sandbox's lock listens. A socket file it finds can only be one left
    // by an instance that ended without closing it, so the holder may take it over; anyone else
    // would be taking a running instance's socket away.
    const InstanceLock::Result lock = InstanceLock::acquire(Paths::sandbox());
    // HeldElsewhere skips listening entirely. Unavailable listens without taking over a stale
    // socket, and only Acquired removes a leftover socket and retries.
    if (lock == InstanceLock::Result::HeldElsewhere) {
        ConsoleLog::write(QStringLiteral("Cannot listen for forwarded URLs: another instance "
                                         "runs on this sandbox"));
    } else {
        listening = server_->listen(name);
        if (!listening && lock == InstanceLock::Result::Acquired) {
            QLocalServer::removeServer(name);
            listening = server_->listen(name);
        }
        if (!listening) {
            ConsoleLog::write(QStringLiteral("Cannot listen for forwarded URLs: ") +
                              server_->errorString());
        }
    }
    if (listening) {
        QObject::connect(server_, &QLocalServer::newConnection, server_,
                         [this] { receiveConnection(); });
    }

    auto* watcher = new LifecycleWatcher(this, nullptr);
    watcher_ = watcher;
    qApp->installEventFilter(watcher);
    // Using the watcher as the context object ends this connection once the watcher is deleted.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, watcher, [this] { aboutToQuit(); });

    if (delegate_ != nullptr) {
        delegate_->applicationDidFinishLaunching(this);
    }
    if (launchURL && !launchURL->isEmpty()) {
        handleOpenURL(*launchURL);
    }
    // An application that is already active when launch runs is told so here, because the watcher
    // only sees changes that come later.
    if (qApp->applicationState() == Qt::ApplicationActive) {
        applicationStateChanged(true);
    }
    return listening;
}

void Application::receiveConnection() {
    // Drains every pending connection each time the signal fires.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Each connection gets its own buffer, which carries partial reads over from one readyRead
        // to the next.
        auto buffer = std::make_shared<QByteArray>();
        auto read = [this, socket, buffer] {
            buffer->append(socket->readAll());
            // A connection that sends more than 64 KiB without finishing is aborted.
            if (buffer->size() > kMaxMessage) {
                socket->abort();
                return;
            }
            const qsizetype end = buffer->indexOf('\n');
            if (end < 0) {
                return;
            }
            // Only the bytes up to the first newline count; anything after that is dropped along
            // with the buffer.
            const QUrl url = QUrl::fromEncoded(buffer->left(end), QUrl::StrictMode);
            buffer->clear();
            socket->disconnectFromServer();
            // An empty line is a wake-up: the key window is restored, raised and activated.
            if (url.isEmpty()) {
                if (Window* window = keyWindow()) {
                    window->desktopWidget()->showNormal();
                    window->desktopWidget()->raise();
                    window->desktopWidget()->activateWindow();
                }
            } else if (url.isValid()) {
                handleOpenURL(url);
            }
        };
        QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
        // Reads data that arrived before the connect at once, because readyRead would not fire
        // again for it.
        if (socket->bytesAvailable() > 0) {
            read();
        }
    }
}

void Application::applicationStateChanged(bool active) {
    // Focus changes are ignored while in the background; windowStateChanged handles the return
    // from there.
    if (state_ == ApplicationState::Background || terminated_) {
        return;
    }
    if (active && state_ != ApplicationState::Active) {
        state_ = ApplicationState::Active;
        if (delegate_ != nullptr) {
            delegate_->applicationDidBecomeActive(this);
        }
    } else if (!active && state_ == ApplicationState::Active) {
        state_ = ApplicationState::Inactive;
        if (delegate_ != nullptr) {
            delegate_->applicationWillResignActive(this);
        }
    }
}

void Application::windowStateChanged(bool minimized) {
    if (terminated_) {
        return;
    }
    if (minimized && state_ != ApplicationState::Background) {
        // An active application hears applicationWillResignActive before
        // applicationDidEnterBackground.
        if (state_ == ApplicationState::Active && delegate_ != nullptr) {
            delegate_->applicationWillResignActive(this);
        }
        state_ = ApplicationState::Background;
        if (delegate_ != nullptr) {
            delegate_->applicationDidEnterBackground(this);
        }
    } else if (!minimized && state_ == ApplicationState::Background) {
        // Coming back passes through Inactive, and becomes Active at once if Qt already reports
        // the application as active.
        state_ = ApplicationState::Inactive;
        if (delegate_ != nullptr) {
            delegate_->applicationWillEnterForeground(this);
        }
        if (qApp->applicationState() == Qt::ApplicationActive) {
            applicationStateChanged(true);
        }
    }
}

void Application::aboutToQuit() {
    if (terminated_) {
        return;
    }
    // Set before the delegate is called, so repeated calls and all later state changes are
    // ignored.
    terminated_ = true;
    if (delegate_ != nullptr) {
        delegate_->applicationWillTerminate(this);
    }
}

void Application::setNetworkActivityIndicatorVisible(bool visible) {
    // Stored even when there is no key window to show it.
    networkActivity_ = visible;
    if (Window* window = keyWindow()) {
        window->statusBar()->setNetworkActivityIndicatorVisible(visible);
    }
}

bool Application::openURL(const QUrl& url) {
    if (!url.isValid() || url.isEmpty()) {
        return false;
    }
    if (openURLHook()) {
        // A hook replaces the desktop handler entirely, and its result is what openURL returns.
        return openURLHook()(url);
    }
    // The desktop's handler for the scheme (browser, mail program), as the desktop's own file
    // manager would choose it; Qt's way (a portal or xdg-open) when GIO knows none.
    const QByteArray uri = url.toEncoded();
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.constData(), nullptr, &error) != FALSE) {
        return true;
    }
    ConsoleLog::write(
        QStringLiteral("No desktop handler for %1: %2")
            .arg(url.scheme(), QString::fromUtf8(error != nullptr ? error->message : "unknown")));
    // Frees the GError and resets the pointer to null.
    g_clear_error(&error);
    return QDesktopServices::openUrl(url);
}

void Application::setOpenURLHook(std::function<bool(const QUrl&)> hook) {
    openURLHook() = std::move(hook);
}

bool Application::handleOpenURL(const QUrl& url) {
    // Returns false when there is no delegate.
    return delegate_ != nullptr && delegate_->handleOpenURL(this, url);
}

void Application::sendMemoryWarning() {
    if (delegate_ != nullptr) {
        delegate_->applicationDidReceiveMemoryWarning(this);
    }
    if (Window* window = keyWindow()) {
        // The memory warning reaches the key window's whole controller tree, starting from its
        // root.
        warnMemory(window->rootViewController());
    }
}
