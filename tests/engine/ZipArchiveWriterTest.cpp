/*
 * Checks ZipArchiveWriter by packing files from a test sandbox and reading the archive back with
 * minizip's unzip API, entry by entry in archive order. The tests cover byte-exact contents under
 * the given entry names and a missing source file. They also cover UTF-8 entry names, the exact
 * bytes of an empty archive and a writer reused after a failed open. Finally, an archive must
 * exist under its own name only after a successful close, with a hidden .part file in the
 * meantime.
 */
#include "engine/ZipArchiveWriter.h"

#include "tests/common/FileSizeLimit.h"
#include "tests/common/TestSandbox.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <map>
#include <minizip/unzip.h>
#include <optional>
#include <string>

namespace {
void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    // A fatal assertion in a void helper only returns from the helper; the calling test carries on
    // and fails later on the missing data.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Every entry of the archive with its uncompressed bytes, in archive order.
std::vector<std::pair<std::string, QByteArray>> entries(const QString& zipPath) {
    std::vector<std::pair<std::string, QByteArray>> result;
    // An archive that cannot be opened gives an empty list, so the callers' size checks fail
    // instead of crashing.
    unzFile zip = unzOpen64(QFile::encodeName(zipPath).constData());
    if (zip == nullptr) {
        return result;
    }
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        // Entry names longer than the buffer come back cut short.
        char name[512];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        QByteArray data;
        // An entry that cannot be opened is still listed, with empty data.
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            char buffer[4096];
            int read = 0;
            // Reads in 4096-byte chunks until unzReadCurrentFile returns 0 at the end or a
            // negative value on error.
            while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
                data.append(buffer, read);
            }
            unzCloseCurrentFile(zip);
        }
        result.emplace_back(name, data);
    }
    unzClose(zip);
    return result;
}
} // namespace

TEST(ZipArchiveWriter, PacksFilesUnderTheirEntryNamesByteForByte) {
    TestSandbox sandbox;
    // 300 KiB of random bytes barely compress, so the byte-for-byte check covers a large,
    // hard-to-compress entry.
    QByteArray large(300 * 1024, '\0');
    for (char& c : large) {
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    const QByteArray small = QByteArrayLiteral("%PDF-1.4 small file");
    writeFile(sandbox.root() + QStringLiteral("/a.pdf"), large);
    writeFile(sandbox.root() + QStringLiteral("/b.pdf"), small);

    const QString zipPath = sandbox.root() + QStringLiteral("/out.zip");
    ZipArchiveWriter zip;
    ASSERT_TRUE(zip.open(zipPath));
    EXPECT_TRUE(zip.addFile(sandbox.root() + QStringLiteral("/a.pdf"), QStringLiteral("x-0.pdf")));
    EXPECT_TRUE(zip.addFile(sandbox.root() + QStringLiteral("/b.pdf"),
                            QStringLiteral("Nachrichten-1.pdf")));
    // A missing source returns false and adds no entry: the archive still holds exactly two
    // entries, and close still succeeds.
    EXPECT_FALSE(
        zip.addFile(sandbox.root() + QStringLiteral("/missing.pdf"), QStringLiteral("x-2.pdf")));
    EXPECT_TRUE(zip.close());

    const auto packed = entries(zipPath);
    ASSERT_EQ(packed.size(), 2u);
    EXPECT_EQ(packed[0].first, "x-0.pdf");
    EXPECT_EQ(packed[0].second, large);
    EXPECT_EQ(packed[1].first, "Nachrichten-1.pdf");
    EXPECT_EQ(packed[1].second, small);
}

TEST(ZipArchiveWriter, NonAsciiEntryNameIsKeptAsUtf8) {
    TestSandbox sandbox;
    writeFile(sandbox.root() + QStringLiteral("/a.pdf"), QByteArrayLiteral("data"));
    const QString zipPath = sandbox.root() + QStringLiteral("/out.zip");
    {
        ZipArchiveWriter zip; // closed by its destructor
        ASSERT_TRUE(zip.open(zipPath));
        ASSERT_TRUE(zip.addFile(sandbox.root() + QStringLiteral("/a.pdf"),
                                QStringLiteral("Gespr\u00e4ch-0.pdf")));
    }
    const auto packed = entries(zipPath);
    ASSERT_EQ(packed.size(), 1u);
    // fromStdString decodes UTF-8, so this passes only if the name was stored as UTF-8 bytes.
    EXPECT_EQ(QString::fromStdString(packed[0].first), QStringLiteral("Gespr\u00e4ch-0.pdf"));
}

TEST(ZipArchiveWriter, EmptyArchiveAndUncreatableArchive) {
    TestSandbox sandbox;
    ZipArchiveWriter zip;
    ASSERT_TRUE(zip.open(sandbox.root() + QStringLiteral("/empty.zip")));
    EXPECT_TRUE(zip.close());
    EXPECT_TRUE(QFile::exists(sandbox.root() + QStringLiteral("/empty.zip")));
    // The expected 22 bytes are the four-byte signature followed by 18 zero bytes: no entries,
    // zero sizes, no comment.
    QFile empty(sandbox.root() + QStringLiteral("/empty.zip"));
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    // Only the end-of-central-directory record, with no entries.
    EXPECT_EQ(empty.readAll(), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));

    // The same writer can be opened again after close; a failed open leaves it unable to add or
    // close.
    EXPECT_FALSE(zip.open(sandbox.root() + QStringLiteral("/no/such/folder/x.zip")));
    EXPECT_FALSE(zip.addFile(sandbox.root() + QStringLiteral("/empty.zip"), QStringLiteral("e")));
    EXPECT_FALSE(zip.close());
}

// Nothing half-packed is ever found under the archive's name: it appears there once closed whole,
// and a disk that fills up meanwhile leaves nothing behind.
TEST(ZipArchiveWriter, AnArchiveAppearsUnderItsNameOnlyOnceClosedWhole) {
    TestSandbox sandbox;
    const QString folder = sandbox.root() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto names = [&] {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    QByteArray noise(200 * 1024, '\0');
    for (char& c : noise) {
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    writeFile(sandbox.root() + QStringLiteral("/a.pdf"), noise);

    for (const bool diskFull : {false, true}) {
        SCOPED_TRACE(diskFull ? "disk full" : "room enough");
        // Held only during the disk-full pass and released at the end of that iteration; 64 KiB is
        // well below the 200 KiB of noise.
        std::optional<FileSizeLimit> full;
        if (diskFull) {
            full.emplace(64 * 1024);
        }
        ZipArchiveWriter zip;
        ASSERT_TRUE(zip.open(folder + QStringLiteral("/message.zip")));
        // The result is not checked here; the pass is judged by close() and by which file names
        // exist.
        zip.addFile(sandbox.root() + QStringLiteral("/a.pdf"), QStringLiteral("message-0.pdf"));
        // While packing, only the hidden .part file is in the folder.
        EXPECT_EQ(names(), QStringList{QStringLiteral(".message.zip.part")});
        EXPECT_EQ(zip.close(), !diskFull);
        EXPECT_EQ(names(), diskFull ? QStringList() : QStringList{QStringLiteral("message.zip")});
        // Removes the finished archive so the disk-full pass starts from an empty folder.
        QFile::remove(folder + QStringLiteral("/message.zip"));
    }
}
