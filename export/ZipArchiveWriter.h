#pragma once

#include <QString>

// Writes a zip archive with minizip: entries are deflated and streamed from their files in
// chunks, so packing large PDF files needs only a small buffer.
class ZipArchiveWriter {
public:
    ZipArchiveWriter() = default;
    // Closes an archive that is still open.
    ~ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    // Creates (or replaces) the archive at path. False when it cannot be created.
    bool open(const QString& path);
    bool isOpen() const { return zip_ != nullptr; }
    // Adds the file at sourcePath under entryName. A file that cannot be read adds no entry.
    bool addFile(const QString& sourcePath, const QString& entryName);
    // Writes the central directory and closes the file. False when that fails.
    bool close();

private:
    void* zip_ = nullptr;
};
