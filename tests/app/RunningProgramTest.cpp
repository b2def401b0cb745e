// The program itself, started as a user starts it: several starts on one sandbox, secrets in its
// environment, and a run killed while it reads a phone copy.
#include "platform/foundation/SnapshotFolder.h"
#include "platform/ui/Application.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/TestSandbox.h"
#include "tests/common/WalDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const QString kProgram = QStringLiteral(PAPYRANT_BUILD_DIR "/papyrant");

bool launched() {
    return logLines().contains(QStringLiteral("applicationDidFinishLaunching"));
}

void endProgram(QProcess& program) {
    if (program.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        EXPECT_TRUE(program.waitForFinished(20000));
    }
}

QString fixtureText(const char* name) {
    QFile file(TestSandbox::fixture(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList snapshotFolders() {
    return QDir(SnapshotFolder::location()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

// Starts at the same moment on one sandbox: exactly one runs; the others hand over to it, say
// so and end, and the socket of the one running is still there to take a later start's URL.
TEST(RunningProgram, StartsAtTheSameMomentLeaveOneInstanceThatStillAnswers) {
    constexpr int kRounds = 4;
    constexpr int kStarts = 3;
    for (int round = 0; round < kRounds; ++round) {
        TestSandbox sandbox;
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < kStarts; ++i) {
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->setProcessChannelMode(QProcess::MergedChannels);
        }
        for (auto& start : starts) {
            start->start(kProgram, QStringList());
        }
        const auto endedCount = [&] {
            int count = 0;
            for (auto& start : starts) {
                count += start->state() == QProcess::NotRunning ? 1 : 0;
            }
            return count;
        };
        EXPECT_TRUE(waitUntil([&] { return endedCount() >= kStarts - 1; }, 60000))
            << "round " << round << ": " << kStarts - endedCount() << " instances run";
        EXPECT_TRUE(waitUntil(launched, 20000)) << "round " << round;
        EXPECT_EQ(endedCount(), kStarts - 1) << "round " << round;
        for (auto& start : starts) {
            if (start->state() == QProcess::NotRunning) {
                const QString output = QString::fromUtf8(start->readAll());
                EXPECT_EQ(start->exitCode(), 0) << output.toStdString();
                EXPECT_TRUE(output.contains(QStringLiteral("Papyrant is already running")))
                    << output.toStdString();
            }
        }
        EXPECT_TRUE(Application::forwardURLToRunningInstance(QUrl(), 5000)) << "round " << round;
        for (auto& start : starts) {
            endProgram(*start);
        }
    }
}

// The mail password given in the environment is taken out of it as the program starts: neither
// the environment its children inherit nor the block `ps e` shows holds it.
TEST(RunningProgram, MailPasswordLeavesTheProgramsEnvironmentAtStart) {
    TestSandbox sandbox;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PAPYRANT_SMTP_PASSWORD"), QStringLiteral("ps-must-not-see"));
    program.setProcessEnvironment(environment);
    program.start(kProgram, QStringList());
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(waitUntil(launched, 20000));

    QFile shown(QStringLiteral("/proc/%1/environ").arg(program.processId()));
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    const QByteArray block = shown.readAll();
    EXPECT_FALSE(block.contains("ps-must-not-see"));
    EXPECT_TRUE(block.contains("PAPYRANT_SANDBOX="));
    endProgram(program);
}

// A run on a phone copy whose message database is in WAL mode reads it from a snapshot. Killed
// (kill -9), the run leaves its snapshot behind; the next start removes it, and a run that ends
// normally leaves nothing. Nothing of it ever goes to the temporary folder.
TEST(RunningProgram, SnapshotsOfAKilledRunGoAtTheNextStart) {
    TestSandbox sandbox;
    const QString root = sandbox.root() + QStringLiteral("/extraction");
    ASSERT_TRUE(buildWalDatabase(root + QStringLiteral("/private/var/mobile/Library/SMS/sms.db"),
                                 fixtureText("device_handle.sql"),
                                 fixtureText("device_handle_wal.sql")));
    const QString temporary = sandbox.root() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No system version: the start reads the message database to tell its generation.
    environment.remove(QStringLiteral("PAPYRANT_SYSTEM_VERSION"));
    environment.insert(QStringLiteral("PAPYRANT_DEVICE_ROOT"), root);
    environment.insert(QStringLiteral("PAPYRANT_DEVICE_MODEL"), QStringLiteral("iPhone"));
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    const auto start = [&](QProcess& program) {
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(kProgram, {QStringLiteral("--device-root"), root});
        return program.waitForStarted(10000);
    };

    QProcess killed;
    ASSERT_TRUE(start(killed));
    ASSERT_TRUE(waitUntil([] { return !snapshotFolders().isEmpty(); }, 20000))
        << killed.readAll().toStdString();
    const QStringList left = snapshotFolders();
    ASSERT_EQ(::kill(static_cast<pid_t>(killed.processId()), SIGKILL), 0);
    ASSERT_TRUE(killed.waitForFinished(20000));
    EXPECT_EQ(snapshotFolders(), left);

    QProcess next;
    ASSERT_TRUE(start(next));
    EXPECT_TRUE(waitUntil(
        [&] {
            const QStringList now = snapshotFolders();
            return now.size() == 1 && now != left;
        },
        20000))
        << snapshotFolders().join(u' ').toStdString();
    endProgram(next);
    EXPECT_EQ(next.exitCode(), 0) << next.readAll().toStdString();
    EXPECT_TRUE(snapshotFolders().isEmpty()) << snapshotFolders().join(u' ').toStdString();
    QDirIterator inTemporary(temporary, {QStringLiteral("snapshot.db*")}, QDir::Files,
                             QDirIterator::Subdirectories);
    EXPECT_FALSE(inTemporary.hasNext()) << inTemporary.next().toStdString();
}
