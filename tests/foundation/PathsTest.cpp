#include "platform/foundation/Paths.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PlatformSettings.h"
#include "tests/common/TestSandbox.h"
#include "tests/foundation/BinaryPlistWriter.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Paths, ResolvesPhonePathsUnderTheDeviceRootAndRefusesEscapes) {
    TestSandbox sandbox;
    const QString root = sandbox.deviceRoot();
    const struct {
        const char* phonePath;
        QString expected;
    } cases[] = {
        {"/var/mobile/Library/SMS/sms.db", root + QStringLiteral("/var/mobile/Library/SMS/sms.db")},
        {"/private/var/mobile/Library/SMS/sms.db",
         root + QStringLiteral("/var/mobile/Library/SMS/sms.db")},
        {"~/Library/SMS/Attachments/a.jpg",
         root + QStringLiteral("/var/mobile/Library/SMS/Attachments/a.jpg")},
        {"/var/mobile/Library/Papyrant/", root + QStringLiteral("/var/mobile/Library/Papyrant/")},
        {"/var/mobile/../mobile/./x", root + QStringLiteral("/var/mobile/x")},
        {"/var/mobile/../../../etc/passwd", QString()},
        {"/..", QString()},
        {"Library/relative", QString()},
        {"", QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Paths::resolvePhonePath(QString::fromUtf8(c.phonePath)), c.expected)
            << c.phonePath;
    }
}

TEST(Paths, FindsOnlyExistingBundleResources) {
    TestSandbox sandbox;
    const QString bundle = sandbox.root() + QStringLiteral("/bundle");
    ASSERT_TRUE(FileManager::createDirectory(bundle + QStringLiteral("/resources")));
    ASSERT_TRUE(
        FileManager::writeFileAtomically(bundle + QStringLiteral("/resources/sms6.db"), "x"));
    qputenv("PAPYRANT_BUNDLE", bundle.toUtf8());
    EXPECT_EQ(Paths::pathForResource(QStringLiteral("sms6"), QStringLiteral("db")),
              bundle + QStringLiteral("/resources/sms6.db"));
    EXPECT_TRUE(Paths::pathForResource(QStringLiteral("missing"), QStringLiteral("db")).isEmpty());
    EXPECT_TRUE(Paths::pathForResource(QStringLiteral("../resources/sms6"), QStringLiteral("db"))
                    .isEmpty());
}

TEST(Device, ReadsTheSystemVersionOfTheDeviceRootUnlessOverridden) {
    TestSandbox sandbox;
    qunsetenv("PAPYRANT_SYSTEM_VERSION");
    qunsetenv("PAPYRANT_DEVICE_MODEL");
    EXPECT_EQ(Device::systemVersion(), QStringLiteral("6.1"));
    EXPECT_EQ(Device::model(), QStringLiteral("iPhone Simulator"));

    const QString folder = sandbox.phonePath(QStringLiteral("/System/Library/CoreServices"));
    ASSERT_TRUE(FileManager::createDirectory(folder));
    ASSERT_TRUE(FileManager::writeFileAtomically(
        folder + QStringLiteral("/SystemVersion.plist"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>ProductName</key><string>iPhone OS</string>"
        "<key>ProductVersion</key><string>5.1.1</string></dict></plist>"));
    PlatformSettings::setOverride(QStringLiteral("deviceRoot"), sandbox.deviceRoot());
    EXPECT_EQ(Device::systemVersion(), QStringLiteral("5.1.1"));
    EXPECT_EQ(Device::model(), QStringLiteral("iPhone"));

    qputenv("PAPYRANT_SYSTEM_VERSION", "7.1.2");
    EXPECT_EQ(Device::systemVersion(), QStringLiteral("7.1.2"));
}

TEST(Device, AHostileSystemVersionFileLeavesTheVersionUnknown) {
    TestSandbox sandbox;
    qunsetenv("PAPYRANT_SYSTEM_VERSION");
    const QString folder = sandbox.phonePath(QStringLiteral("/System/Library/CoreServices"));
    ASSERT_TRUE(FileManager::createDirectory(folder));
    const QString file = folder + QStringLiteral("/SystemVersion.plist");
    PlatformSettings::setOverride(QStringLiteral("deviceRoot"), sandbox.deviceRoot());

    BinaryPlistWriter nul;
    const int key = nul.add(BinaryPlistWriter::ascii("ProductVersion"));
    const int value = nul.add(BinaryPlistWriter::ascii(QByteArray("6.1\0", 4)));
    nul.add(BinaryPlistWriter::dict({key}, {value}));
    QByteArray deep = "<plist>" + QByteArray("<dict><key>k</key>").repeated(200000);
    for (const QByteArray& data : {nul.bytes(2), deep}) {
        ASSERT_TRUE(FileManager::writeFileAtomically(file, data));
        EXPECT_EQ(Device::systemVersion(), QString());
    }
    ASSERT_TRUE(FileManager::removeItem(file));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_EQ(Device::systemVersion(), QString());
}
