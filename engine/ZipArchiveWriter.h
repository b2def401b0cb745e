#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

class QIODevice;

// Writes a zip archive with minizip: entries are deflated and streamed from their files in
// chunks, so packing large PDF files needs only a small buffer.
class ZipArchiveWriter {
public:
    ZipArchiveWriter() = default;
    // Closes an archive that is still open.
    ~ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    // Creates (or replaces) the archive at path. False when it cannot be created. It appears
    // under path only once closed whole.
    bool open(const QString& path);
    bool isOpen() const { return zip_ != nullptr; }
    // Adds the file at sourcePath under entryName. A file that cannot be read adds no entry.
    bool addFile(const QString& sourcePath, const QString& entryName);
    // A file deflated ahead of packing: its data lies in a device at `offset`, exactly as
    // addFile would have written it for the file as it stood then.
    struct DeflatedFile {
        QDateTime modified;
        qint64 size = 0;
        quint32 crc = 0;
        qint64 offset = 0;
        qint64 deflatedSize = 0;
        // Deflate took the data for text: the entry is marked as text, as minizip marks it.
        bool text = false;
    };
    // Deflates the file at sourcePath as addFile does and appends the data to `out`. Nothing
    // when the file cannot be read or `out` cannot be written.
    static std::optional<DeflatedFile> deflateFile(const QString& sourcePath, QIODevice& out);
    // Adds an entry from data deflateFile wrote to `data`: the same bytes addFile writes.
    bool addDeflated(const DeflatedFile& file, QIODevice& data, const QString& entryName);

    // Writes the central directory, closes the file and puts it in place. False when that fails;
    // nothing is then left under the path.
    bool close();

private:
    bool openEntry(const QString& entryName, const QDateTime& modified, qint64 size, bool raw,
                   bool text);

    void* zip_ = nullptr;
    QString path_;
};
