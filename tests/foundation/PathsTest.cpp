#include "platform/foundation/Paths.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PlatformSettings.h"
#include "tests/common/TestSandbox.h"
#include "tests/foundation/BinaryPlistWriter.h"

#include <QFile>
#include <cstdio>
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

// Extractions come with "private/var" at the top and no "var" link, or with links of their own.
// Whatever is resolved stays inside the root; the application's own folder lives in the sandbox.
TEST(Paths, FindsPrivateVarWithoutVarLinkAndNeverLeavesTheRoot) {
    TestSandbox sandbox;
    const QString root = sandbox.root() + QStringLiteral("/extraction");
    const QString sms = root + QStringLiteral("/private/var/mobile/Library/SMS");
    const QString outside = sandbox.root() + QStringLiteral("/outside");
    ASSERT_TRUE(FileManager::createDirectory(sms + QStringLiteral("/Attachments/inner")));
    ASSERT_TRUE(FileManager::createDirectory(outside));
    ASSERT_TRUE(FileManager::writeFileAtomically(outside + QStringLiteral("/secret.jpg"), "x"));
    ASSERT_TRUE(QFile::link(outside, sms + QStringLiteral("/Attachments/away")));
    ASSERT_TRUE(QFile::link(QStringLiteral("inner"), sms + QStringLiteral("/Attachments/near")));
    // An absolute "var" link means the phone's own /private/var, not this machine's.
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), root + QStringLiteral("/var")));
    qputenv("PAPYRANT_DEVICE_ROOT", root.toUtf8());

    const struct {
        const char* phonePath;
        QString expected;
    } cases[] = {
        {"/var/mobile/Library/SMS/sms.db", sms + QStringLiteral("/sms.db")},
        {"/private/var/mobile/Library/SMS/sms.db", sms + QStringLiteral("/sms.db")},
        {"~/Library/SMS/Attachments/near/a.jpg", sms + QStringLiteral("/Attachments/near/a.jpg")},
        {"~/Library/SMS/Attachments/away/secret.jpg", QString()},
        {"~/Library/SMS/Attachments/away", QString()},
        {"/System/Library/CoreServices/SystemVersion.plist",
         root + QStringLiteral("/System/Library/CoreServices/SystemVersion.plist")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Paths::resolvePhonePath(QString::fromUtf8(c.phonePath)), c.expected)
            << c.phonePath;
    }

    const QString own = Paths::applicationFolder();
    EXPECT_TRUE(own.startsWith(sandbox.root() + QStringLiteral("/devices/extraction-")))
        << own.toStdString();
    EXPECT_EQ(
        Paths::resolvePhonePath(QStringLiteral("/var/mobile/Library/Papyrant/preferences.plist")),
        own + QStringLiteral("/preferences.plist"));
    EXPECT_EQ(Paths::resolvePhonePath(QStringLiteral("/private/var/mobile/Library/Papyrant/")),
              own + QStringLiteral("/"));
    qputenv("PAPYRANT_DEVICE_ROOT", (root + QStringLiteral("/private")).toUtf8());
    EXPECT_NE(Paths::applicationFolder(), own) << "one folder per device root";
}

// Folders found inside the root are remembered between lookups; a file or folder swapped for a
// link out of the root after an earlier lookup must still be refused.
TEST(Paths, RefusesALinkSwappedInAfterAnEarlierLookup) {
    TestSandbox sandbox;
    const QString root = sandbox.deviceRoot();
    const QString folder = root + QStringLiteral("/var/mobile/Library/SMS/Attachments/ab");
    const QString moved = folder + QStringLiteral("-moved");
    const QString outside = sandbox.root() + QStringLiteral("/outside");
    ASSERT_TRUE(FileManager::createDirectory(folder));
    ASSERT_TRUE(FileManager::createDirectory(outside));
    for (const QString& dir : {folder, outside}) {
        for (const char* name : {"/a.jpg", "/b.jpg"}) {
            ASSERT_TRUE(FileManager::writeFileAtomically(dir + QLatin1String(name), "x"));
        }
    }
    const QString a = QStringLiteral("~/Library/SMS/Attachments/ab/a.jpg");
    const QString b = QStringLiteral("~/Library/SMS/Attachments/ab/b.jpg");
    ASSERT_EQ(Paths::resolvePhonePath(a), folder + QStringLiteral("/a.jpg"));
    ASSERT_EQ(Paths::resolvePhonePath(b), folder + QStringLiteral("/b.jpg"));

    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/b.jpg")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/b.jpg"), folder + QStringLiteral("/b.jpg")));
    EXPECT_EQ(Paths::resolvePhonePath(b), QString());
    EXPECT_EQ(Paths::resolvePhonePath(a), folder + QStringLiteral("/a.jpg"));

    ASSERT_EQ(::rename(QFile::encodeName(folder).constData(), QFile::encodeName(moved).constData()),
              0);
    ASSERT_TRUE(QFile::link(outside, folder));
    EXPECT_EQ(Paths::resolvePhonePath(a), QString());
    EXPECT_EQ(Paths::resolvePhonePath(QStringLiteral("~/Library/SMS/Attachments/ab")), QString());

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_EQ(::rename(QFile::encodeName(moved).constData(), QFile::encodeName(folder).constData()),
              0);
    EXPECT_EQ(Paths::resolvePhonePath(a), folder + QStringLiteral("/a.jpg"));
}
