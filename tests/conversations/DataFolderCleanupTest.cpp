#include "conversations/DataFolderCleanup.h"

#include "platform/foundation/FileManager.h"
#include "support/VelmoraLogger.h"
#include "tests/common/TestSandbox.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
QString bare(QString folder) {
    while (folder.endsWith(u'/')) {
        folder.chop(1);
    }
    return folder;
}
} // namespace

// Links placed in (or as) the data folder: the clean-up and every file of ours stay inside it.
TEST(DataFolderCleanup, RemovesLinksNeverTheirTargetsAndNeverWritesThroughThem) {
    TestSandbox sandbox(QStringLiteral("6.1"), QStringLiteral("iPhone"));
    const QString outside = sandbox.root() + QStringLiteral("/outside");
    ASSERT_TRUE(FileManager::createDirectory(outside + QStringLiteral("/folder")));
    ASSERT_TRUE(FileManager::writeFileAtomically(outside + QStringLiteral("/keep.txt"), "keep"));
    const QString folder = bare(VelmoraLogger::docsPath());
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(FileManager::createDirectory(QFileInfo(folder).absolutePath()));
    FileManager::removeItem(folder);

    // The data folder itself a link to a folder full of someone else's files.
    ASSERT_TRUE(QFile::link(outside, folder));
    DataFolderCleanup::createDataFolderIfMissing();
    DataFolderCleanup::run();
    EXPECT_FALSE(QFileInfo(folder).isSymLink());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFileInfo(outside + QStringLiteral("/folder")).isDir());

    // Links among the entries of an unclean exit's folder, and in the log's and a file's place.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/folder"), folder + QStringLiteral("/dir")));
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("/keep.txt"), folder + QStringLiteral("/f.pdf")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), VelmoraLogger::logFilePath()));
    VelmoraLogger::log(QStringLiteral("entry"), Severity::Info);
    EXPECT_FALSE(QFileInfo(VelmoraLogger::logFilePath()).isSymLink());
    ASSERT_TRUE(FileManager::writeFileAtomically(folder + QStringLiteral("/f.pdf"), "ours"));
    EXPECT_EQ(FileManager::readFile(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), folder + QStringLiteral("/z")));
    DataFolderCleanup::run();
    EXPECT_EQ(FileManager::contentsOfDirectory(folder),
              QStringList{QFileInfo(VelmoraLogger::logFilePath()).fileName()});
    EXPECT_EQ(FileManager::readFile(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo(outside + QStringLiteral("/folder")).isDir());
}
