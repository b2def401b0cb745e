/*
 * Packs files into a zip archive through minizip's handle, which is stored as an untyped pointer.
 * Calls go in the order open, then addFile for each entry, then close. The destructor closes an
 * archive that is still open, so it is finished even on early exit. Each entry keeps its source
 * file's modification time, gets the UTF-8 name flag only when needed, and switches to zip64 for
 * files of 4 GiB or more.
 */
#include "export/ZipArchiveWriter.h"

#include "platform/foundation/FileManager.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <minizip/zip.h>
#include <vector>

namespace {
constexpr qint64 kChunkSize = 64 * 1024;
// General purpose flag bit 11: the entry name is UTF-8.
constexpr uLong kUtf8NameFlag = 1u << 11;

zipFile handle(void* zip) {
    return static_cast<zipFile>(zip);
}

bool isAscii(const QByteArray& bytes) {
    for (const char c : bytes) {
        // Any byte above 0x7F makes the name non-ASCII, and only such names get kUtf8NameFlag.
        if (static_cast<unsigned char>(c) > 0x7F) {
            return false;
        }
    }
    return true;
}
} // namespace

ZipArchiveWriter::~ZipArchiveWriter() {
    close();
}

bool ZipArchiveWriter::open(const QString& path) {
    // Closing first finishes any archive this object already had open before the path is replaced.
    close();
    if (!FileManager::removeLinkAt(path)) {
        return false;
    }
    zip_ = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    return zip_ != nullptr;
}

bool ZipArchiveWriter::addFile(const QString& sourcePath, const QString& entryName) {
    if (zip_ == nullptr) {
        return false;
    }
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        return false;
    }
    zip_fileinfo info{};
    const QDateTime modified = QFileInfo(source).lastModified();
    info.tmz_date.tm_year = static_cast<uInt>(modified.date().year());
    // tm_mon counts from 0, so a QDate month of 3 is stored as 2. The year is stored in full.
    info.tmz_date.tm_mon = static_cast<uInt>(modified.date().month() - 1);
    info.tmz_date.tm_mday = static_cast<uInt>(modified.date().day());
    info.tmz_date.tm_hour = static_cast<uInt>(modified.time().hour());
    info.tmz_date.tm_min = static_cast<uInt>(modified.time().minute());
    info.tmz_date.tm_sec = static_cast<uInt>(modified.time().second());

    const QByteArray name = entryName.toUtf8();
    // Files of 0xffffffff bytes or more, such as one of 5 GB, set the zip64 flag for this entry.
    const int large = source.size() >= 0xffffffffLL ? 1 : 0;
    if (zipOpenNewFileInZip4_64(handle(zip_), name.constData(), &info, nullptr, 0, nullptr, 0,
                                nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                isAscii(name) ? 0 : kUtf8NameFlag, large) != ZIP_OK) {
        return false;
    }
    std::vector<char> buffer(kChunkSize);
    bool ok = true;
    while (ok) {
        const qint64 read = source.read(buffer.data(), kChunkSize);
        if (read <= 0) {
            // A read of 0 is the end of the file and counts as success; a negative read is an
            // error.
            ok = read == 0;
            break;
        }
        ok =
            zipWriteInFileInZip(handle(zip_), buffer.data(), static_cast<unsigned>(read)) == ZIP_OK;
    }
    // The entry is closed even after a failed read or write, so the archive stays writable. The
    // result is false if either step failed.
    return zipCloseFileInZip(handle(zip_)) == ZIP_OK && ok;
}

bool ZipArchiveWriter::close() {
    if (zip_ == nullptr) {
        return false;
    }
    const bool ok = zipClose(handle(zip_), nullptr) == ZIP_OK;
    // The handle is cleared even when zipClose fails, so the destructor does not close it a second
    // time.
    zip_ = nullptr;
    return ok;
}
