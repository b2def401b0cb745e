#include "engine/MixedRecordLookAhead.h"

#include "engine/MessagePdfRenderer.h"
#include "platform/foundation/FileManager.h"
#include "support/VelmoraLogger.h"
#include "tests/common/TestSandbox.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using Record = MixedRecordLookAhead::Record;

struct HandOut {
    QByteArray log;
    QStringList pictures; // size and a hash of the pixels of each picture drawn
};

QString describe(const QImage& image) {
    if (image.isNull()) {
        return QStringLiteral("none");
    }
    return QStringLiteral("%1x%2 %3")
        .arg(image.width())
        .arg(image.height())
        .arg(qHash(QByteArrayView(image.constBits(), image.sizeInBytes())));
}

// Six records that log while they are made, every second one with a picture (the fourth's file
// is missing), drawn by a consumer that logs too. The fourth record is skipped before its
// picture is drawn; the sixth's picture is drawn twice, as a picture that did not fit is.
HandOut handOut(int depth, const QString& photo, const QString& missing) {
    VelmoraLogger::log(QStringLiteral("before"), Severity::Dev);
    VelmoraLogger::flush();
    const qint64 logStart = QFileInfo(VelmoraLogger::logFilePath()).size();
    int made = 0;
    MixedRecordLookAhead ahead(
        [&]() -> std::optional<Record> {
            if (made == 6) {
                VelmoraLogger::log(QStringLiteral("time line ends"), Severity::Dev);
                return std::nullopt;
            }
            ++made;
            VelmoraLogger::log(QStringLiteral("made %1").arg(made), Severity::Dev);
            Record record{{QStringLiteral("message"), QString::number(made)}};
            if (made % 2 == 0) {
                record.insert(QStringLiteral("attachment"), made == 4 ? missing : photo);
            }
            return record;
        },
        depth);
    HandOut out;
    while (const std::optional<Record> record = ahead.next()) {
        const QString message = record->value(QStringLiteral("message"));
        VelmoraLogger::log(QStringLiteral("drawing ") + message, Severity::Dev);
        const QString path = record->value(QStringLiteral("attachment"));
        if (path.isEmpty() || message == QLatin1String("4")) {
            continue;
        }
        out.pictures << describe(ahead.picture(path));
        if (message == QLatin1String("6")) {
            out.pictures << describe(ahead.picture(path));
        }
    }
    VelmoraLogger::log(QStringLiteral("after"), Severity::Dev);
    VelmoraLogger::flush();
    QFile log(VelmoraLogger::logFilePath());
    EXPECT_TRUE(log.open(QIODevice::ReadOnly));
    log.seek(logStart);
    out.log = log.readAll();
    return out;
}

} // namespace

// Records made ahead, with their pictures decoded on another thread, must log and draw exactly
// as records made the moment they are drawn.
TEST(MixedRecordLookAhead, HandsOutAndLogsAsMakingEachRecordWhenItIsDrawn) {
    TestSandbox sandbox;
    FileManager::createDirectory(VelmoraLogger::docsPath());
    const QString photo = sandbox.root() + QStringLiteral("/photo.jpg");
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(photo, "JPEG"));
    const QString missing = sandbox.root() + QStringLiteral("/missing.jpg");

    const HandOut atOnce = handOut(0, photo, missing);
    const QString expected =
        describe(MessagePdfRenderer::pictureWithContentsOfFile(photo, nullptr));
    ASSERT_NE(expected, QStringLiteral("none"));
    EXPECT_EQ(atOnce.pictures, (QStringList{expected, expected, expected}));
    EXPECT_LT(atOnce.log.indexOf("made 2\n"), atOnce.log.indexOf("drawing 2\n"));
    EXPECT_LT(atOnce.log.indexOf("drawing 2\n"), atOnce.log.indexOf("made 3\n"));
    EXPECT_LT(atOnce.log.indexOf("drawing 6\n"), atOnce.log.indexOf("time line ends\n"));
    for (const int depth : {1, 3, 32}) {
        SCOPED_TRACE(depth);
        const HandOut ahead = handOut(depth, photo, missing);
        EXPECT_EQ(ahead.pictures, atOnce.pictures);
        EXPECT_EQ(ahead.log, atOnce.log);
    }
}

// A record the source fails to make fails where it would have been handed out; the records after
// it still come, in order.
TEST(MixedRecordLookAhead, FailureComesOutInItsPlaceAndTheRestFollows) {
    for (const int depth : {0, 4}) {
        SCOPED_TRACE(depth);
        int made = 0;
        MixedRecordLookAhead ahead(
            [&]() -> std::optional<Record> {
                if (made == 5) {
                    return std::nullopt;
                }
                ++made;
                if (made == 3) {
                    throw std::runtime_error("unreadable row");
                }
                return Record{{QStringLiteral("message"), QString::number(made)}};
            },
            depth);
        QStringList handedOut;
        for (;;) {
            try {
                const std::optional<Record> record = ahead.next();
                if (!record) {
                    break;
                }
                handedOut << record->value(QStringLiteral("message"));
            } catch (const std::runtime_error& e) {
                handedOut << QString::fromLatin1(e.what());
            }
        }
        EXPECT_EQ(handedOut, (QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                          QStringLiteral("unreadable row"), QStringLiteral("4"),
                                          QStringLiteral("5")}));
        EXPECT_FALSE(ahead.next());
    }
}
