/*
 * Exercises FileManager inside a temporary sandbox. It covers atomic whole-file writes, reads,
 * listing and recursive removal. It also checks how reading and creating files treat FIFOs,
 * folders and symbolic links.
 */
#include "platform/foundation/FileManager.h"

#include "tests/common/TestSandbox.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(FileManager, WritesWholeFilesAndRemovesFoldersWithTheirContent) {
    TestSandbox sandbox;
    const QString folder = sandbox.root() + QStringLiteral("/a/b");
    // Writing into a folder that does not exist fails, and the folder is not created for it.
    EXPECT_FALSE(FileManager::writeFileAtomically(folder + QStringLiteral("/f.txt"), "no folder"));
    EXPECT_FALSE(FileManager::fileExists(folder + QStringLiteral("/f.txt")));

    ASSERT_TRUE(FileManager::createDirectory(folder));
    ASSERT_TRUE(FileManager::writeFileAtomically(folder + QStringLiteral("/f.txt"), "one"));
    // The second write replaces the first entirely, as reading back "two" shows.
    ASSERT_TRUE(FileManager::writeFileAtomically(folder + QStringLiteral("/f.txt"), "two"));
    EXPECT_EQ(FileManager::readFile(folder + QStringLiteral("/f.txt")).value(), QByteArray("two"));
    ASSERT_TRUE(FileManager::writeFileAtomically(folder + QStringLiteral("/.hidden"), ""));
    // Hidden entries are listed along with ordinary files.
    EXPECT_EQ(FileManager::contentsOfDirectory(folder),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("f.txt")}));

    EXPECT_TRUE(FileManager::removeItem(sandbox.root() + QStringLiteral("/a")));
    EXPECT_FALSE(FileManager::fileExists(folder));
    // Once the parent is removed, reads give no value and listing the missing folder gives an
    // empty list.
    EXPECT_FALSE(FileManager::readFile(folder + QStringLiteral("/f.txt")).has_value());
    EXPECT_TRUE(FileManager::contentsOfDirectory(folder).isEmpty());
}

TEST(FileManager, ReadsOnlyRegularFilesAndNeverBlocksOnAFifo) {
    TestSandbox sandbox;
    const QString fifo = sandbox.root() + QStringLiteral("/fifo");
    // mkfifo takes the path in the local 8-bit encoding; 0600 is owner read and write.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(FileManager::isRegularFile(fifo));
    // Reading a FIFO returns no value at once instead of waiting for a writer; a folder is refused
    // too.
    EXPECT_FALSE(FileManager::readFile(fifo).has_value());
    EXPECT_FALSE(FileManager::readFile(sandbox.root()).has_value());
    ASSERT_TRUE(FileManager::writeFileAtomically(sandbox.root() + QStringLiteral("/f"), "x"));
    EXPECT_TRUE(FileManager::isRegularFile(sandbox.root() + QStringLiteral("/f")));
}

TEST(FileManager, CreatesFilesForWritingWithoutFollowingLinksOrBlocking) {
    TestSandbox sandbox;
    const QString outside = sandbox.root() + QStringLiteral("/outside.txt");
    ASSERT_TRUE(FileManager::writeFileAtomically(outside, "keep me"));
    const QString ours = sandbox.root() + QStringLiteral("/ours.pdf");
    // ours is a symbolic link to outside, so writing through the link would change outside.
    ASSERT_TRUE(QFile::link(outside, ours));

    const int fd = FileManager::createFileForWriting(ours);
    ASSERT_GE(fd, 0);
    QFile file;
    // AutoCloseHandle makes close() also close the descriptor.
    ASSERT_TRUE(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    file.write("new");
    file.close();
    // The link was replaced by a regular file holding the new bytes, and outside keeps its own.
    EXPECT_FALSE(QFileInfo(ours).isSymLink());
    EXPECT_EQ(FileManager::readFile(ours).value(), QByteArray("new"));
    EXPECT_EQ(FileManager::readFile(outside).value(), QByteArray("keep me"));

    // Neither a FIFO (which would wait for a reader) nor a folder is taken for a file.
    const QString fifo = sandbox.root() + QStringLiteral("/fifo.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(FileManager::createFileForWriting(fifo), -1);
    ASSERT_TRUE(FileManager::createDirectory(sandbox.root() + QStringLiteral("/folder.pdf")));
    EXPECT_EQ(FileManager::createFileForWriting(sandbox.root() + QStringLiteral("/folder.pdf")),
              -1);
    // An empty path also gives -1.
    EXPECT_EQ(FileManager::createFileForWriting(QString()), -1);
}
