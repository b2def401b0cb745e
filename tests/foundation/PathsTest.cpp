/*
 * Tests that phone paths are mapped onto a device root on this machine and never outside it, that
 * bundle resources and the device's version and model are found, and that each device root gets an
 * application folder of its own. The root comes from the test's TestSandbox by default, or from
 * PAPYRANT_DEVICE_ROOT or a deviceRoot override in PlatformSettings; PAPYRANT_BUNDLE and
 * PAPYRANT_SYSTEM_VERSION steer resources and version. Device tests check that a malformed or
 * oversized SystemVersion.plist leaves the version unknown and that the file is read again only
 * after it changes. Path tests check that "..", absolute links and links swapped in after a lookup
 * cannot lead out of the root.
 */
#include "platform/foundation/Paths.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PlatformSettings.h"
#include "tests/common/TestSandbox.h"
#include "tests/foundation/BinaryPlistWriter.h"

#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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
        // "/private/var" maps like "/var" and "~" stands for /var/mobile; "." and ".." are
        // collapsed, but a path climbing above the root, a relative path or an empty one gives a
        // null string.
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
    // The name carries "../" and would land on the existing file, yet it is refused, so names
    // cannot leave the resources folder.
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
    // Once deviceRoot points at a root holding the file, its ProductVersion replaces the default
    // and the model string changes with it.
    EXPECT_EQ(Device::systemVersion(), QStringLiteral("5.1.1"));
    EXPECT_EQ(Device::model(), QStringLiteral("iPhone"));

    qputenv("PAPYRANT_SYSTEM_VERSION", "7.1.2");
    // The environment variable wins over the file.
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
    // The version string carries a trailing NUL byte, so the key is present but its value is not
    // accepted.
    const int value = nul.add(BinaryPlistWriter::ascii(QByteArray("6.1\0", 4)));
    nul.add(BinaryPlistWriter::dict({key}, {value}));
    BinaryPlistWriter cycle;
    // A single array whose one element refers to object 0, itself.
    cycle.add(BinaryPlistWriter::array({0}));
    // 3000 nested dictionaries that are never closed.
    const QByteArray deep = "<plist>" + QByteArray("<dict><key>k</key>").repeated(3000);
    // A real one is under 1 KB: a valid plist padded past 64 KB is refused unread.
    const QByteArray huge = "<plist><dict><key>ProductVersion</key><string>6.1</string></dict>" +
                            QByteArray(Device::kMaxSystemVersionFileBytes, ' ') + "</plist>";
    const struct {
        const char* name;
        QByteArray data;
        const char* problem;
    } cases[] = {
        {"NUL in the version", nul.bytes(2), "no ProductVersion"},
        {"too deep", deep, "not a property list"},
        {"cyclic", cycle.bytes(), "not a property list"},
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n garbage"), "not a property list"},
        {"over 64 KB", huge, "larger than 64 KB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FileManager::writeFileAtomically(file, c.data));
        // Every case gives an empty version, and systemVersionFile reports it Unusable with a
        // problem text naming the cause.
        EXPECT_EQ(Device::systemVersion(), QString());
        const Device::SystemVersionFile read = Device::systemVersionFile();
        EXPECT_EQ(read.state, Device::SystemVersionFile::State::Unusable);
        EXPECT_TRUE(read.problem.contains(QString::fromLatin1(c.problem)))
            << read.problem.toStdString();
    }
    ASSERT_TRUE(FileManager::removeItem(file));
    // A file that is absent is Missing, kept apart from one that is there but unusable.
    EXPECT_EQ(Device::systemVersionFile().state, Device::SystemVersionFile::State::Missing);
    // A named pipe in place of the file must also count as Unusable, not as Missing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_EQ(Device::systemVersion(), QString());
    EXPECT_EQ(Device::systemVersionFile().state, Device::SystemVersionFile::State::Unusable);
}

// The version is asked for many times while a list is built: the file is read once per device
// root and again only when it changes.
TEST(Device, ReadsTheSystemVersionFileOnceUntilItChanges) {
    TestSandbox sandbox;
    qunsetenv("PAPYRANT_SYSTEM_VERSION");
    const QString folder = sandbox.phonePath(QStringLiteral("/System/Library/CoreServices"));
    ASSERT_TRUE(FileManager::createDirectory(folder));
    const QString file = folder + QStringLiteral("/SystemVersion.plist");
    const auto plist = [](const char* version) {
        return QByteArray("<plist><dict><key>ProductVersion</key><string>") + version +
               "</string></dict></plist>";
    };
    ASSERT_TRUE(FileManager::writeFileAtomically(file, plist("5.1.1")));
    PlatformSettings::setOverride(QStringLiteral("deviceRoot"), sandbox.deviceRoot());

    // The watch counts how often the folder's SystemVersion.plist is opened; IN_NONBLOCK lets
    // opens() drain the events already queued without waiting for more.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_OPEN), 0);
    const auto opens = [&] {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                count += event->len > 0 && QByteArray(event->name) == "SystemVersion.plist";
                // Each event is followed by its name of event->len bytes, so the next one starts
                // past both.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    };
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(Device::systemVersion(), QStringLiteral("5.1.1"));
    }
    // 200 lookups of the same root must open the file at most once.
    EXPECT_LE(opens(), 1);

    ASSERT_TRUE(FileManager::writeFileAtomically(file, plist("7.1.2")));
    // The atomic rewrite must be noticed on the very next call, not only after some delay.
    EXPECT_EQ(Device::systemVersion(), QStringLiteral("7.1.2"));
    // Another device root with a file of its own is read for itself.
    TestSandbox other;
    qunsetenv("PAPYRANT_SYSTEM_VERSION");
    const QString otherFolder = other.phonePath(QStringLiteral("/System/Library/CoreServices"));
    ASSERT_TRUE(FileManager::createDirectory(otherFolder));
    ASSERT_TRUE(FileManager::writeFileAtomically(
        otherFolder + QStringLiteral("/SystemVersion.plist"), plist("8.4")));
    PlatformSettings::setOverride(QStringLiteral("deviceRoot"), other.deviceRoot());
    EXPECT_EQ(Device::systemVersion(), QStringLiteral("8.4"));
    // Clearing the override leaves later tests on their own sandbox root.
    PlatformSettings::setOverride(QStringLiteral("deviceRoot"), QString());
    ::close(watch);
}

// Extractions come with "private/var" at the top and no "var" link, or with links of their own.
// Whatever is resolved stays inside the root; the application's own folder lives in the sandbox.
TEST(Paths, FindsPrivateVarWithoutVarLinkAndNeverLeavesTheRoot) {
    TestSandbox sandbox;
    const QString root = sandbox.root() + QStringLiteral("/extraction");
    const QString sms = root + QStringLiteral("/private/var/mobile/Library/SMS");
    const QString outside = sandbox.root() + QStringLiteral("/outside");
    // The extraction has only private/var: "away" links out of the root, "near" is a relative link
    // to a sibling inside it, and "var" is an absolute link to "/".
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
        // Both "/var" and "/private/var" land in private/var in spite of the "var" link; a file
        // through "away" and "away" itself are refused, and paths outside /var still map under the
        // root.
        EXPECT_EQ(Paths::resolvePhonePath(QString::fromUtf8(c.phonePath)), c.expected)
            << c.phonePath;
    }

    const QString own = Paths::applicationFolder();
    // The own folder lives under the sandbox's devices folder, named after the root folder
    // "extraction" plus a suffix.
    EXPECT_TRUE(own.startsWith(sandbox.root() + QStringLiteral("/devices/extraction-")))
        << own.toStdString();
    EXPECT_EQ(
        Paths::resolvePhonePath(QStringLiteral("/var/mobile/Library/Papyrant/preferences.plist")),
        own + QStringLiteral("/preferences.plist"));
    // Paths under the application's phone folder map into the own folder, keeping a trailing
    // slash.
    EXPECT_EQ(Paths::resolvePhonePath(QStringLiteral("/private/var/mobile/Library/Papyrant/")),
              own + QStringLiteral("/"));
    qputenv("PAPYRANT_DEVICE_ROOT", (root + QStringLiteral("/private")).toUtf8());
    // Pointing at a folder inside the same root still gives another own folder.
    EXPECT_NE(Paths::applicationFolder(), own) << "one folder per device root";
}

// The own folder of a device root is named after the root's folder, with every character but
// [A-Za-z0-9._-] (a character beyond the basic plane counts once) as "_".
TEST(Paths, NamesTheOwnFolderOfADeviceRootAfterItsFolderName) {
    TestSandbox sandbox;
    const struct {
        const char* folder;
        const char* named;
    } cases[] = {
        {"phone-2024_a.b", "phone-2024_a.b"},
        {"my phone (2)", "my_phone__2_"},
        {"T\u00e9l\u00e9phone", "T_l_phone"},
        {"phone \U0001F4F1", "phone__"},
    };
    for (const auto& c : cases) {
        const QString root = sandbox.root() + u'/' + QString::fromUtf8(c.folder);
        ASSERT_TRUE(FileManager::createDirectory(root));
        qputenv("PAPYRANT_DEVICE_ROOT", root.toUtf8());
        const QString own = Paths::applicationFolder();
        // For example "my phone (2)" has its space and both brackets replaced, giving
        // "my_phone__2_", and "phone" plus a space and one emoji gives "phone__".
        EXPECT_TRUE(own.startsWith(sandbox.root() + QStringLiteral("/devices/") +
                                   QLatin1String(c.named) + u'-'))
            << own.toStdString();
    }
}

// The log asks for the own folder at every entry: a link along the root's path changed while
// the application runs must not move the rest of the log elsewhere.
TEST(Paths, ADeviceRootKeepsItsOwnFolderWhenALinkToItChanges) {
    TestSandbox sandbox;
    const QString link = sandbox.root() + QStringLiteral("/phone");
    for (const char* target : {"/first", "/second"}) {
        ASSERT_TRUE(FileManager::createDirectory(sandbox.root() + QLatin1String(target)));
    }
    ASSERT_TRUE(QFile::link(sandbox.root() + QStringLiteral("/first"), link));
    qputenv("PAPYRANT_DEVICE_ROOT", link.toUtf8());
    const QString own = Paths::applicationFolder();
    // The name comes from the link's target folder "first", not from the link's own name "phone".
    EXPECT_TRUE(own.contains(QStringLiteral("/devices/first-"))) << own.toStdString();
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(sandbox.root() + QStringLiteral("/second"), link));
    // After the link is repointed to "second", the same folder is returned, so the log keeps
    // writing to one place.
    EXPECT_EQ(Paths::applicationFolder(), own);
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
    // Both lookups succeed first, so the folder "ab" is already remembered when the swaps below
    // happen.
    ASSERT_EQ(Paths::resolvePhonePath(b), folder + QStringLiteral("/b.jpg"));

    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/b.jpg")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/b.jpg"), folder + QStringLiteral("/b.jpg")));
    // b.jpg is now a link out of the root and is refused, while its neighbour a.jpg still
    // resolves.
    EXPECT_EQ(Paths::resolvePhonePath(b), QString());
    EXPECT_EQ(Paths::resolvePhonePath(a), folder + QStringLiteral("/a.jpg"));

    ASSERT_EQ(::rename(QFile::encodeName(folder).constData(), QFile::encodeName(moved).constData()),
              0);
    ASSERT_TRUE(QFile::link(outside, folder));
    // The remembered folder has become a link out of the root, so files under it and the folder
    // itself are refused.
    EXPECT_EQ(Paths::resolvePhonePath(a), QString());
    EXPECT_EQ(Paths::resolvePhonePath(QStringLiteral("~/Library/SMS/Attachments/ab")), QString());

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_EQ(::rename(QFile::encodeName(moved).constData(), QFile::encodeName(folder).constData()),
              0);
    // With the real folder moved back, the lookup succeeds again, so a refusal is not remembered
    // for later.
    EXPECT_EQ(Paths::resolvePhonePath(a), folder + QStringLiteral("/a.jpg"));
}
