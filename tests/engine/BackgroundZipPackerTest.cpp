/*
 * Checks that deflating files ahead of time into one spill file and later copying that data into a
 * ZipArchiveWriter gives an archive byte for byte equal to adding the files directly. The first
 * test drives ZipArchiveWriter::deflateFile and addDeflated by hand. The second test drives
 * BackgroundZipPacker: it is told of each finished file through fileFinished, drained by finish,
 * and asked through addTo while a writer is open. packedPlainly builds the reference archive, and
 * firstDifference locates the first byte where two archives disagree.
 */
#include "engine/BackgroundZipPacker.h"

#include "engine/ZipArchiveWriter.h"
#include "tests/common/TestSandbox.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {
void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    // An ASSERT inside a void helper returns only from the helper, so the calling test keeps
    // running with the failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be read yields an empty array, which then shows up as a mismatch in the
    // comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files of the kinds a run packs: empty, tiny, and several deflate blocks long mixing text that
// squeezes well with bytes that do not, across many of the writer's 64 KiB pieces.
struct Sample {
    const char* name;
    QByteArray data;
};

std::vector<Sample> samples() {
    // The fixed seed makes the noise, and so every archive, the same on each run.
    QRandomGenerator random(42);
    QByteArray mixed;
    // Each round adds one text line and 0 to 2999 random bytes (bounded(3000) excludes 3000),
    // until at least 700 KiB are built.
    while (mixed.size() < 700 * 1024) {
        mixed += "BT /F1 12 Tf 40 700 Td (see you tonight at the station) Tj ET\n";
        QByteArray noise(int(random.bounded(3000)), '\0');
        for (char& c : noise) {
            c = static_cast<char>(random.bounded(256));
        }
        mixed += noise;
    }
    // The files on disk carry no extension; each entry gets ".pdf" appended when it is added.
    return {{"empty", QByteArray()}, {"tiny", QByteArrayLiteral("%PDF-1.4")}, {"mixed", mixed}};
}

// The archive packed the plain way, for comparison.
QByteArray packedPlainly(const QString& dir, const std::vector<Sample>& files) {
    const QString zipPath = dir + QStringLiteral("/plain.zip");
    ZipArchiveWriter zip;
    // EXPECT rather than ASSERT, because this helper returns a value and gtest's ASSERT macros
    // need a void function.
    EXPECT_TRUE(zip.open(zipPath));
    for (const Sample& sample : files) {
        // Files are added in the samples' order, the same order both tests use, so the entries
        // line up.
        EXPECT_TRUE(zip.addFile(dir + u'/' + QString::fromLatin1(sample.name),
                                QString::fromLatin1(sample.name) + QStringLiteral(".pdf")));
    }
    EXPECT_TRUE(zip.close());
    return readFile(zipPath);
}

// Where two archives part, for a readable failure.
qsizetype firstDifference(const QByteArray& a, const QByteArray& b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i]) {
            return i;
        }
    }
    // A result of -1 means the arrays are equal. If one array is a prefix of the other, the
    // shorter length is returned: sizes 10 and 12 that share their first 10 bytes give 10.
    return a.size() == b.size() ? -1 : common;
}
} // namespace

TEST(ZipArchiveWriter, DeflatedAheadGivesTheSameArchiveAsPackingFromTheFiles) {
    TestSandbox sandbox;
    const auto files = samples();
    for (const Sample& sample : files) {
        writeFile(sandbox.root() + u'/' + QString::fromLatin1(sample.name), sample.data);
    }
    QTemporaryFile spill;
    // Every deflated entry goes into this one spill file, so the entries must not overwrite one
    // another.
    ASSERT_TRUE(spill.open());
    // Deflated in reverse order and added in order: each entry finds its own data.
    std::vector<ZipArchiveWriter::DeflatedFile> deflated(files.size());
    // i-- > 0 visits size - 1 down to 0 and tests i before the decrement, so the unsigned index
    // never wraps.
    for (std::size_t i = files.size(); i-- > 0;) {
        const auto file = ZipArchiveWriter::deflateFile(
            sandbox.root() + u'/' + QString::fromLatin1(files[i].name), spill);
        ASSERT_TRUE(file) << files[i].name;
        // size is the uncompressed length, compared with the sample's own byte count; the empty
        // sample gives 0.
        EXPECT_EQ(file->size, files[i].data.size()) << files[i].name;
        deflated[i] = *file;
    }
    // A missing source gives an empty result. Because the archive built below still matches, the
    // failed call leaves the earlier entries in the spill file usable.
    EXPECT_FALSE(ZipArchiveWriter::deflateFile(sandbox.root() + QStringLiteral("/missing"), spill));

    const QString zipPath = sandbox.root() + QStringLiteral("/ahead.zip");
    ZipArchiveWriter zip;
    ASSERT_TRUE(zip.open(zipPath));
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Each entry's data is found through its DeflatedFile record, not by reading the spill
        // file in sequence.
        EXPECT_TRUE(zip.addDeflated(deflated[i], spill,
                                    QString::fromLatin1(files[i].name) + QStringLiteral(".pdf")));
    }
    ASSERT_TRUE(zip.close());
    // Comparing an offset instead of two large arrays keeps the failure message short and points
    // at the first bad byte.
    EXPECT_EQ(firstDifference(readFile(zipPath), packedPlainly(sandbox.root(), files)), -1);
}

TEST(BackgroundZipPacker, PacksTheSameBytesAndRepacksAFileChangedSinceItFinished) {
    TestSandbox sandbox;
    const auto files = samples();
    const QString folder = sandbox.root() + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Sample& sample : files) {
        writeFile(sandbox.root() + u'/' + QString::fromLatin1(sample.name), sample.data);
    }
    const QString changed = sandbox.root() + QStringLiteral("/tiny");
    {
        // The packer gets the data folder, and this block ends its lifetime before the folder is
        // inspected below.
        BackgroundZipPacker packer(folder);
        // The tiny file holds other bytes when the packer deflates it, so its first deflated data
        // is stale.
        writeFile(changed, QByteArrayLiteral("first"));
        for (const Sample& sample : files) {
            packer.fileFinished(sandbox.root() + u'/' + QString::fromLatin1(sample.name));
        }
        // finish is called before any addTo, after every file has been announced.
        packer.finish();
        // Rewritten after it was deflated: its entry must hold what the file holds now.
        QFile rewrite(changed);
        ASSERT_TRUE(rewrite.open(QIODevice::WriteOnly));
        rewrite.write(files[1].data);
        // The modification time is set 5 seconds ahead, so it is later than the one seen at
        // deflation even if both writes fall within the same second.
        rewrite.setFileTime(QDateTime::currentDateTime().addSecs(5),
                            QFileDevice::FileModificationTime);
        rewrite.close();

        const QString zipPath = sandbox.root() + QStringLiteral("/ahead.zip");
        ZipArchiveWriter zip;
        ASSERT_TRUE(zip.open(zipPath));
        for (const Sample& sample : files) {
            EXPECT_TRUE(packer.addTo(zip, sandbox.root() + u'/' + QString::fromLatin1(sample.name),
                                     QString::fromLatin1(sample.name) + QStringLiteral(".pdf")));
        }
        // A path that was never announced and does not exist on disk makes addTo fail.
        EXPECT_FALSE(packer.addTo(zip, sandbox.root() + QStringLiteral("/missing"),
                                  QStringLiteral("missing.pdf")));
        ASSERT_TRUE(zip.close());
        // The archive must equal one packed from the current files, so the rewritten file's entry
        // was rebuilt.
        EXPECT_EQ(firstDifference(readFile(zipPath), packedPlainly(sandbox.root(), files)), -1);
    }
    // The deflated data lived in an unnamed file: nothing is left in the folder.
    EXPECT_TRUE(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}
