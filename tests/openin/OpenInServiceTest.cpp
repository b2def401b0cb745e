/*
 * Exercises OpenInService against the desktop application that DesktopApplicationFixture provides.
 * Files are written into the fixture's files directory, then their content type and the
 * applications offered for them are checked. Launching is confirmed through the file the fixture's
 * application records. Because the fixture instance is shared by every test, the launching test
 * clears that record first.
 */
#include "platform/openin/OpenInService.h"

#include "tests/common/TestSandbox.h"
#include "tests/common/DesktopApplicationFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Writes the content into the fixture's files directory, replacing any earlier file of that name,
// and returns its path. A failed open is recorded as a test failure, but the path is still
// returned.
QString makeFile(const QString& name, const QByteArray& content) {
    const QString path = DesktopApplicationFixture::instance().filesDir() + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
}
} // namespace

TEST(OpenInService, OffersTheApplicationThatDeclaresTheFileType) {
    const DesktopApplicationFixture& desktop = DesktopApplicationFixture::instance();
    const struct {
        const char16_t* name;
        QByteArray content;
        const char16_t* type;
    } cases[] = {
        {u"message-0.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", u"application/pdf"},
        {u"message.zip", QByteArray("PK\x03\x04\x14\x00\x00\x00", 8), u"application/zip"},
    };
    // Each case checks the content type detected from the file and that exactly one application,
    // the fixture's, is offered for it.
    for (const auto& c : cases) {
        const QString path = makeFile(QString::fromUtf16(c.name), c.content);
        EXPECT_EQ(OpenInService::contentTypeForFile(path), QString::fromUtf16(c.type));
        const std::vector<OpenInApplication> applications =
            OpenInService::applicationsForFile(path);
        ASSERT_EQ(applications.size(), 1u);
        EXPECT_EQ(applications[0].id, desktop.applicationId());
        EXPECT_EQ(applications[0].name, desktop.applicationName());
    }
}

TEST(OpenInService, OffersNothingForATypeNoApplicationOpensOrAMissingFile) {
    // Called only for its setup; the returned instance is not needed here.
    DesktopApplicationFixture::instance();
    const QString path =
        makeFile(QStringLiteral("notes.unknown-kind"), QByteArray("\x00\x01\x02\xff\xfe", 5));
    EXPECT_TRUE(OpenInService::applicationsForFile(path).empty());
    // A file that does not exist is offered nothing, even though its name ends in .pdf.
    EXPECT_TRUE(OpenInService::applicationsForFile(path + QStringLiteral(".missing.pdf")).empty());
}

TEST(OpenInService, StartsTheChosenApplicationWithTheFile) {
    const DesktopApplicationFixture& desktop = DesktopApplicationFixture::instance();
    // Clearing the record keeps a file recorded by an earlier test from satisfying the wait below.
    desktop.clearRecord();
    const QString path = makeFile(QStringLiteral("message.zip"), QByteArray("PK\x03\x04", 4));

    QString error;
    ASSERT_TRUE(OpenInService::launch(desktop.applicationId(), path, &error))
        << error.toStdString();

    // The launch returns before the application has run, so the test polls until the fixture
    // records a file, up to the 10000 limit passed to waitUntil.
    ASSERT_TRUE(waitUntil([&] { return !desktop.recordedFile().isEmpty(); }, 10000));
    EXPECT_EQ(desktop.recordedFile(), path);
}

TEST(OpenInService, ReportsAnApplicationOrFileThatIsGone) {
    const DesktopApplicationFixture& desktop = DesktopApplicationFixture::instance();
    const QString path = makeFile(QStringLiteral("message-0.pdf"), "%PDF-1.4\n");
    QString error;
    EXPECT_FALSE(OpenInService::launch(QStringLiteral("no-such-viewer.desktop"), path, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no-such-viewer.desktop")));
    // The same error string is reused, so this call has to replace the first message with the
    // missing-file wording checked below.
    EXPECT_FALSE(
        OpenInService::launch(desktop.applicationId(), path + QStringLiteral(".gone"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("does not exist")));
}
