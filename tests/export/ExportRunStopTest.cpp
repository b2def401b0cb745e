#include "export/MessagesViewController.h"
#include "platform/foundation/UnfinishedFiles.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ProgressView.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/export/ExportScreenFixture.h"

#include <QImage>
#include <QRandomGenerator>

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// 200 short SMS in the group conversation of the generation-6 fixture (handle 4), with one
// picture message (an MMS, so that both runs draw its picture) among them: its page makes a
// file far larger than the others.
const char* const kTextAroundOnePicture =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
    "INSERT INTO message (guid, text, handle_id, service, date, is_read) "
    "SELECT 'bulk-' || i, 'Bulk message number ' || i, 4, 'SMS', 400005000 + 2 * i, 1 FROM n;"
    "INSERT INTO message (ROWID, guid, text, subject, handle_id, service, date, is_read) VALUES "
    " (9001, 'M-9001', 'Look at this', 'Photo', 4, 'SMS', 400005121, 1);"
    "INSERT INTO attachment (ROWID, guid, filename, uti, mime_type) VALUES "
    " (9001, 'A-9001', '~/Library/SMS/Attachments/ff/99/A-9001/noise.jpg', 'public.jpeg',"
    "  'image/jpeg');"
    "INSERT INTO message_attachment_join VALUES (9001, 9001);";

class ExportRunStop : public ExportScreenFixture {
protected:
    void TearDown() override {
        ExportScreenFixture::TearDown();
        UnfinishedFiles::resume();
    }

    // Every entry of the data folder that is an export's file or a leftover of one.
    QStringList exportEntries() const {
        QStringList names;
        for (const QString& name :
             QDir(docs).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            if (name.endsWith(s(".pdf")) || name.endsWith(s(".zip")) ||
                UnfinishedFiles::isTemporaryName(name)) {
                names << name;
            }
        }
        return names;
    }

    void writeNoisePicture() {
        // Drawn at its own size (no smoothing), so its page stays large.
        QImage noise(400, 390, QImage::Format_RGB32);
        auto* random = QRandomGenerator::global();
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x) {
                noise.setPixel(x, y, random->generate() | 0xff000000u);
            }
        }
        const QString folder =
            sandbox->phonePath(s("/var/mobile/Library/SMS/Attachments/ff/99/A-9001"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(noise.save(folder + s("/noise.jpg"), "JPEG", 90));
    }
};

} // namespace

// A disk that fills up in the middle of a run: the run stops at the first file that cannot be
// written whole, the files before it stay whole, nothing after it is begun, nothing half-written
// is left, and the user is told how many files were written and which one failed.
TEST_F(ExportRunStop, AFullDiskStopsTheRunAtTheFirstFileThatFails) {
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "mixed" : "streaming");
        // One page per file.
        useDevice(
            s("6.1"), s("sms6.sql"),
            {{s("zipCompress"), s("1")}, {s("exportImages"), s("1")}, {s("maxPages"), s("0")}});
        execute(kTextAroundOnePicture);
        writeNoisePicture();
        present({{{s("4"), s("5")}}}, {});
        if (mixed) {
            ASSERT_TRUE(UserInput::toggle(*screen->mixChronologicallySwitch()));
        }
        {
            // Room for a page of text, not for the page with the picture.
            const FileSizeLimit full(48 * 1024);
            ASSERT_TRUE(UserInput::tap(*screen->generateButton()));
            ASSERT_TRUE(alertAppears(s("Export failed"), 60000));
        }
        const QStringList left = exportEntries();
        ASSERT_FALSE(left.isEmpty()) << "the pages before the picture fit";
        QStringList whole;
        for (int n = 0; n < left.size(); ++n) {
            whole << QStringLiteral("message-%1.pdf").arg(n);
            EXPECT_EQ(PdfInspection::pageCount(pdf(n)), 1) << n;
        }
        EXPECT_EQ(left, whole);
        const QString message = UserInput::visibleAlert(s("Export failed"))->message();
        EXPECT_TRUE(message.contains(
            QStringLiteral("message-%1.pdf could not be written").arg(left.size())))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral(": %1.").arg(left.size())))
            << message.toStdString();
        EXPECT_TRUE(message.contains(docs)) << message.toStdString();
        EXPECT_EQ(shownSheet(), nullptr);
        EXPECT_TRUE(screen->generateButton()->isUserInteractionEnabled());
        EXPECT_TRUE(pressAlertButton(s("Export failed"), s("OK")));
        TearDown();
    }
}

// The application quits while an export runs (window closed, logout, `kill`): the run stops,
// its unfinished file is removed rather than left truncated, and the log says it was
// interrupted.
TEST_F(ExportRunStop, QuittingDuringARunRemovesTheUnfinishedFileAndSaysSo) {
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "mixed" : "streaming");
        useDevice(s("6.1"), s("sms6.sql"), {{s("zipCompress"), s("1")}, {s("maxPages"), s("3")}});
        execute(kBulkSms);
        present({{{s("4"), s("5")}}}, {});
        if (mixed) {
            ASSERT_TRUE(UserInput::toggle(*screen->mixChronologicallySwitch()));
        }
        ASSERT_TRUE(UserInput::tap(*screen->generateButton()));
        ASSERT_TRUE(waitUntil([&] { return screen->progressBarView()->progress() > 0; }, 20000));
        MessagesViewController::interruptRunningExports();

        EXPECT_FALSE(screen->isGenerating());
        const QStringList lines = MessageDbFixture::logLines();
        const auto interrupted = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.startsWith(s("SEVERE:Export interrupted: the application quit before "
                                     "the export ended"));
        });
        EXPECT_NE(interrupted, lines.end()) << lines.join(u'\n').toStdString();
        // Whatever is left under an export's name is whole; nothing is left under another.
        for (const QString& name : exportEntries()) {
            EXPECT_TRUE(name.endsWith(s(".pdf"))) << name.toStdString();
            EXPECT_GT(PdfInspection::pageCount(docs + u'/' + name), 0) << name.toStdString();
        }
        EXPECT_FALSE(waitUntil([] { return shownSheet() != nullptr; }, 300));
        TearDown();
        UnfinishedFiles::resume();
    }
}
