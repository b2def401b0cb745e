/*
 * Tests SimulatorSandbox::prepare, which readies a simulated device root from an application
 * bundle. It makes var/mobile/Library/Papyrant and copies the bundle's sample message attachments
 * into var/mobile/Library/SMS/Attachments, leaving files that already exist untouched. Running it
 * a second time on a prepared root must also succeed. A bundle without the sample folder yields
 * only the Papyrant folder.
 */
#include "app/SimulatorSandbox.h"

#include "platform/foundation/FileManager.h"
#include "tests/common/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(SimulatorSandbox, MakesThePreferencesFolderAndCopiesMissingSampleFiles) {
    TestSandbox sandbox;
    const QString bundle = sandbox.root() + QStringLiteral("/App");
    const QString samples =
        bundle + QStringLiteral("/resources/sms6-pictures/Library/SMS/Attachments");
    ASSERT_TRUE(FileManager::createDirectory(samples + QStringLiteral("/25/01")));
    // a.png exists only in the bundle, in a nested folder. b.png is also at the user's path, with
    // different bytes there.
    ASSERT_TRUE(FileManager::writeFileAtomically(samples + QStringLiteral("/25/01/a.png"), "new"));
    ASSERT_TRUE(FileManager::writeFileAtomically(samples + QStringLiteral("/b.png"), "new"));
    const QString mobile = sandbox.deviceRoot() + QStringLiteral("/var/mobile");
    const QString kept = mobile + QStringLiteral("/Library/SMS/Attachments/b.png");
    ASSERT_TRUE(FileManager::createDirectory(mobile + QStringLiteral("/Library/SMS/Attachments")));
    ASSERT_TRUE(FileManager::writeFileAtomically(kept, "user's"));

    // a.png is copied with its folders, and b.png keeps the user's bytes, so an existing file is
    // never overwritten.
    EXPECT_TRUE(SimulatorSandbox::prepare(sandbox.deviceRoot(), bundle));
    EXPECT_TRUE(FileManager::isDirectory(mobile + QStringLiteral("/Library/Papyrant")));
    EXPECT_EQ(
        FileManager::readFile(mobile + QStringLiteral("/Library/SMS/Attachments/25/01/a.png")),
        QByteArray("new"));
    EXPECT_EQ(FileManager::readFile(kept), QByteArray("user's"));

    // A second start finds everything in place.
    EXPECT_TRUE(SimulatorSandbox::prepare(sandbox.deviceRoot(), bundle));
}

TEST(SimulatorSandbox, ShippedPicturesLandWhereTheSampleDatabaseNamesThem) {
    TestSandbox sandbox;
    // With no arguments, the sandbox's device root and the bundle that ships with the program are
    // used; the picture must end up at the exact path under Attachments.
    ASSERT_TRUE(SimulatorSandbox::prepare());
    EXPECT_TRUE(QFile::exists(
        sandbox.phonePath(QStringLiteral("/var/mobile/Library/SMS/Attachments/25/01/"
                                         "AB3F0001-21C7-4E0A-8F55-7D1B9C0E0001/IMG_0412.png"))));
    EXPECT_TRUE(FileManager::isDirectory(
        sandbox.phonePath(QStringLiteral("/var/mobile/Library/Papyrant"))));
}

TEST(SimulatorSandbox, WithoutSamplesOnlyTheFolderIsMade) {
    TestSandbox sandbox;
    EXPECT_TRUE(
        SimulatorSandbox::prepare(sandbox.deviceRoot(), sandbox.root() + QStringLiteral("/none")));
    // Library holds exactly one entry, so nothing from SMS is made when the bundle has no samples.
    EXPECT_EQ(FileManager::contentsOfDirectory(sandbox.deviceRoot() +
                                               QStringLiteral("/var/mobile/Library")),
              QStringList{QStringLiteral("Papyrant")});
}
