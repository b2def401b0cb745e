#include "platform/foundation/SnapshotFolder.h"

#include "tests/common/TestSandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

// Only the folders of processes that have ended go: one whose process ended, and one whose
// process id now belongs to a later process (another start time). Those of running processes,
// this one's included, and anything not named as snapshot folders are, stay.
TEST(SnapshotFolder, RemovesTheFoldersOfEndedProcessesOnly) {
    TestSandbox sandbox;
    QProcess ended;
    ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
    ASSERT_TRUE(ended.waitForStarted(10000));
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(10000));
    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted(10000));
    const QString runningPrefix = SnapshotFolder::ownerPrefix(running.processId());
    ASSERT_FALSE(runningPrefix.isEmpty());
    EXPECT_TRUE(SnapshotFolder::ownerPrefix(endedPid).isEmpty());

    const struct {
        QString name;
        bool stays;
    } cases[] = {
        {QStringLiteral("%1-4242-aaaaaa").arg(endedPid), false},
        {QStringLiteral("%1-1-bbbbbb").arg(running.processId()), false},
        {runningPrefix + QStringLiteral("cccccc"), true},
        {SnapshotFolder::ownerPrefix(QCoreApplication::applicationPid()) +
             QStringLiteral("dddddd"),
         true},
        {QStringLiteral("not-a-snapshot"), true},
    };
    const QDir location(SnapshotFolder::location());
    for (const auto& c : cases) {
        ASSERT_TRUE(location.mkpath(c.name + QStringLiteral("/inner")));
        QFile snapshot(location.filePath(c.name + QStringLiteral("/snapshot.db")));
        ASSERT_TRUE(snapshot.open(QIODevice::WriteOnly));
        snapshot.write("SQLite format 3");
    }

    EXPECT_EQ(SnapshotFolder::removeStale(), 2);
    for (const auto& c : cases) {
        EXPECT_EQ(location.exists(c.name), c.stays) << c.name.toStdString();
    }
    running.kill();
    running.waitForFinished(10000);
}
