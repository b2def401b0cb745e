#include "platform/foundation/FileManager.h"

#include "tests/common/TestSandbox.h"

#include <gtest/gtest.h>

TEST(FileManager, WritesWholeFilesAndRemovesFoldersWithTheirContent) {
    TestSandbox sandbox;
    const QString folder = sandbox.root() + QStringLiteral("/a/b");
    EXPECT_FALSE(FileManager::writeFileAtomically(folder + QStringLiteral("/f.txt"), "no folder"));
    EXPECT_FALSE(FileManager::fileExists(folder + QStringLiteral("/f.txt")));

    ASSERT_TRUE(FileManager::createDirectory(folder));
    ASSERT_TRUE(FileManager::writeFileAtomically(folder + QStringLiteral("/f.txt"), "one"));
    ASSERT_TRUE(FileManager::writeFileAtomically(folder + QStringLiteral("/f.txt"), "two"));
    EXPECT_EQ(FileManager::readFile(folder + QStringLiteral("/f.txt")).value(), QByteArray("two"));
    ASSERT_TRUE(FileManager::writeFileAtomically(folder + QStringLiteral("/.hidden"), ""));
    EXPECT_EQ(FileManager::contentsOfDirectory(folder),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("f.txt")}));

    EXPECT_TRUE(FileManager::removeItem(sandbox.root() + QStringLiteral("/a")));
    EXPECT_FALSE(FileManager::fileExists(folder));
    EXPECT_FALSE(FileManager::readFile(folder + QStringLiteral("/f.txt")).has_value());
    EXPECT_TRUE(FileManager::contentsOfDirectory(folder).isEmpty());
}
