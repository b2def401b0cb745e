/*
 * Starts the built program as a separate process on a private X server and clicks through to an
 * export of one large conversation. It sends SIGTERM once the first PDF exists. It then checks
 * that the exit was normal with code 0 and that the log records the interruption but no finished
 * export. It also checks that every file left in the data folder is a complete 201-page PDF, with
 * no .zip or .part file. VirtualDisplay owns the Xvfb server and runs xdotool against it, and
 * execute adds bulk rows to sms.db before the program starts.
 */
#include "tests/common/PdfText.h"
#include "tests/common/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Short form of QString::fromUtf8 that keeps the long argument lists readable.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// A display of its own for the program, driven with real clicks.
class VirtualDisplay {
public:
    // Tries display numbers 150 to 199, skipping any whose lock file or socket already exists. It
    // keeps the first number where Xvfb starts and its socket appears while the process is still
    // running. If none works, name_ ends empty, which the test turns into a failure.
    VirtualDisplay() {
        for (int number = 150; number < 200; ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
                QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
                continue;
            }
            name_ = QStringLiteral(":%1").arg(number);
            server_.start(QStringLiteral("Xvfb"),
                          {name_, s("-screen"), s("0"), s("640x480x24"), s("-nolisten"), s("tcp")});
            if (server_.waitForStarted(5000) &&
                waitUntil(
                    [&] {
                        // Also stops waiting if the server exits, so a failed start does not cost
                        // the full ten seconds; the state check after the wait tells the two
                        // outcomes apart.
                        return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
                               server_.state() != QProcess::Running;
                    },
                    10000) &&
                server_.state() == QProcess::Running) {
                return;
            }
            // A server that started but made no socket is killed and reaped before the next number
            // is tried, so no stray Xvfb is left behind.
            server_.kill();
            server_.waitForFinished(5000);
        }
        name_.clear();
    }
    ~VirtualDisplay() {
        // Only a running server is terminated; any failed attempt was already killed in the
        // constructor.
        if (server_.state() == QProcess::Running) {
            server_.terminate();
            server_.waitForFinished(5000);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    QString name() const { return name_; }
    // A left click at a point of the screen (the window lies at its top left corner).
    bool click(int x, int y) const {
        // One xdotool call moves the pointer to the given coordinates and presses button 1 there.
        return xdotool(
            {s("mousemove"), QString::number(x), QString::number(y), s("click"), s("1")});
    }
    // Waits until a window of that name is shown.
    bool waitForWindow(const QString& title) const {
        // Polls xdotool search for up to 20 seconds; the call counts as success only when xdotool
        // exits with code 0.
        return waitUntil(
            [&] {
                return xdotool({s("search"), s("--onlyvisible"), s("--name"), title});
            },
            20000);
    }

private:
    // Runs xdotool with DISPLAY pointed at this server. Success means a normal exit with code 0
    // within ten seconds, so a hung or failing call reads as false.
    bool xdotool(const QStringList& arguments) const {
        QProcess xdotool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(s("DISPLAY"), name_);
        xdotool.setProcessEnvironment(environment);
        xdotool.start(s("xdotool"), arguments);
        return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit &&
               xdotool.exitCode() == 0;
    }

    QProcess server_;
    QString name_;
};

// Runs sql, which may hold several statements, in one sqlite3_exec. The handle is closed on every
// path, a failed open included.
bool execute(const QString& dbPath, const char* sql) {
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open(QFile::encodeName(dbPath).constData(), &db) == SQLITE_OK;
    const bool done = opened && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

} // namespace

// `kill` (as at logout or shutdown) while an export writes its files: the program ends as it
// should, and no file is left half-written where a delivery or a reader would find it; the log
// says the run was interrupted.
TEST(InterruptedExport, ATerminationSignalDuringARunLeavesNoHalfWrittenFile) {
    // The test is skipped, not failed, where the X tools are missing.
    if (QStandardPaths::findExecutable(s("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(s("xdotool")).isEmpty()) {
        GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    VirtualDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "no display could be started";

    // A phone copy as extractions come, with one long conversation (five files of 201 pages).
    TestSandbox sandbox(s("6.1"), s("iPhone"));
    const QString root = sandbox.root() + s("/phone");
    const QString db = root + s("/private/var/mobile/Library/SMS/sms.db");
    ASSERT_TRUE(TestSandbox::buildDatabase(s("sms6.sql"), db));
    ASSERT_TRUE(execute(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 20000) INSERT INTO message (guid, text, handle_id, service, "
                            "date, is_read) SELECT 'bulk-' || i, 'Bulk message number ' || i, 1, "
                            "'SMS', 400005000 + i, 1 FROM n; PRAGMA journal_mode=WAL;"));
    // Replaces the settings file named by PAPYRANT_SETTINGS before the program starts.
    // contactsAccess=denied makes the status Denied from the start, so no access question is
    // asked.
    QFile settings(qEnvironmentVariable("PAPYRANT_SETTINGS"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\ncontactsAccess=denied\nscale=1\n");
    settings.close();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("DISPLAY"), display.name());
    environment.insert(s("QT_QPA_PLATFORM"), s("xcb"));
    // Removed so that only the --device-root argument chooses the phone copy.
    environment.remove(s("PAPYRANT_DEVICE_ROOT"));
    program.setProcessEnvironment(environment);
    // Merged channels let readAll in failure messages show both stdout and stderr.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(PAPYRANT_BUILD_DIR "/papyrant"), {s("--device-root"), root});
    ASSERT_TRUE(program.waitForStarted(10000));

    QString folder;
    // Finds the data folder lazily: the first directory under devices, plus Papyrant. Until the
    // list has made it, log() returns an empty string, so the polls below simply keep waiting.
    const auto log = [&] {
        if (folder.isEmpty()) {
            const QStringList found =
                QDir(sandbox.root() + s("/devices")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            if (found.isEmpty()) {
                return QString();
            }
            folder = sandbox.root() + s("/devices/") + found.first() + s("/Papyrant");
        }
        QFile file(folder + s("/Papyrant.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    };
    const auto shows = [&](const char* line) {
        // Waits up to 20 seconds for the given text to appear anywhere in the log.
        return waitUntil([&] { return log().contains(s(line)); }, 20000);
    };
    ASSERT_TRUE(display.waitForWindow(s("Papyrant"))) << program.readAll().toStdString();
    // Welcome: "SMS-iMessage"; the list (which makes the data folder): its first conversation,
    // then "Go on"; the export screen: "Generate".
    // Each screen slides in before it takes clicks.
    const auto settle = [] {
        // A predicate that is never true turns waitUntil into a plain 1.5-second pause.
        waitUntil([] { return false; }, 1500);
    };
    ASSERT_TRUE(display.click(70, 165));
    // This line shows the list has loaded, so the data folder exists for log() to find.
    ASSERT_TRUE(shows("numerOfRowsInSection"));
    settle();
    ASSERT_TRUE(display.click(150, 150));
    settle();
    ASSERT_TRUE(display.click(287, 42));
    ASSERT_TRUE(shows("FasterMessagesViewController didLoad"));
    settle();
    ASSERT_TRUE(display.click(160, 390));
    // Once the first file is out, the next one is being written.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(folder + s("/message-0.pdf")); }, 30000))
        << log().right(2000).toStdString();

    // The signal is sent with ::kill, as it would come from outside the program.
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(20000));
    // A normal exit with code 0 shows the program handled SIGTERM rather than being ended by it.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    const QString written = log();
    EXPECT_TRUE(written.contains(s("SEVERE:Export interrupted: the application quit before the "
                                   "export ended")))
        << written.right(2000).toStdString();
    // No "Export written:" line confirms the signal came before the run finished.
    EXPECT_FALSE(written.contains(s("Export written:")));
    const QStringList left =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_TRUE(left.contains(s("message-0.pdf")));
    for (const QString& name : left) {
        EXPECT_FALSE(name.endsWith(s(".zip")) || name.endsWith(s(".part"))) << name.toStdString();
        if (name.endsWith(s(".pdf"))) {
            // Each PDF left must have all 201 pages: a file is either complete or absent.
            EXPECT_EQ(PdfInspection::pageCount(folder + u'/' + name), 201) << name.toStdString();
        }
    }
}
