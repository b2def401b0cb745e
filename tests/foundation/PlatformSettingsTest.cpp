#include "platform/foundation/PlatformSettings.h"

#include "platform/foundation/FileManager.h"
#include "tests/common/TestSandbox.h"

#include <QFile>
#include <gtest/gtest.h>

// Values are kept between questions, so a file changed by the user (or another instance), a file
// written through setValue and a file removed must each be read afresh.
TEST(PlatformSettings, ReadsTheFileAgainWhenItChangesOrGoes) {
    TestSandbox sandbox;
    const QString path = PlatformSettings::filePath();
    const auto value = [](const char* key) {
        return PlatformSettings::value(QLatin1String(key), QStringLiteral("none")).toString();
    };
    EXPECT_EQ(value("deviceModel"), QStringLiteral("none"));

    ASSERT_TRUE(FileManager::writeFileAtomically(path, "[General]\ndeviceModel=iPad\n"));
    EXPECT_EQ(value("deviceModel"), QStringLiteral("iPad"));
    // Same length, written in place: only the file's times tell it changed.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(QByteArray("[General]\ndeviceModel=").size()));
        ASSERT_EQ(file.write("iPod"), 4);
    }
    EXPECT_EQ(value("deviceModel"), QStringLiteral("iPod"));

    ASSERT_TRUE(
        PlatformSettings::setValue(QStringLiteral("smtp/host"), QStringLiteral("mail.example")));
    EXPECT_EQ(value("smtp/host"), QStringLiteral("mail.example"));
    EXPECT_EQ(value("deviceModel"), QStringLiteral("iPod"));

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(value("smtp/host"), QStringLiteral("none"));
}
