/*
 * Wraps minizip to build a zip archive whose file is created through UnfinishedFiles and put in
 * place only when close succeeds. Entries come either from addFile, where minizip deflates a
 * source file fed in 64 KiB chunks, or from deflateFile followed by addDeflated. That second route
 * deflates ahead into any device with the same zlib settings, then copies the raw bytes in with
 * the stored size and CRC. openEntry writes the entry header for both routes. open must come
 * first, and the archive appears at its path only after close.
 */
#include "engine/ZipArchiveWriter.h"

#include "platform/foundation/UnfinishedFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <minizip/zip.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {
constexpr qint64 kChunkSize = 64 * 1024;
constexpr int kLevel = Z_DEFAULT_COMPRESSION;
// Raw deflate data, as zip entries hold it.
constexpr int kWindowBits = -MAX_WBITS;
// General purpose flag bit 11: the entry name is UTF-8.
constexpr uLong kUtf8NameFlag = 1u << 11;

// zip_ is held as void* in the header, so minizip's handle type is recovered here.
zipFile handle(void* zip) {
    return static_cast<zipFile>(zip);
}

// The archive is opened like every file of ours: a link put at its path is never written through,
// and until it is closed whole it lies under a temporary name.
voidpf openOurFile(voidpf, const void* filename, int mode) {
    // open asks minizip for APPEND_STATUS_CREATE, which opens with the create mode; any other mode
    // gets no file.
    if ((mode & ZLIB_FILEFUNC_MODE_CREATE) == 0) {
        return nullptr;
    }
    const int fd = UnfinishedFiles::create(QFile::decodeName(static_cast<const char*>(filename)));
    if (fd < 0) {
        return nullptr;
    }
    // The descriptor is wrapped in a stdio FILE so minizip's default stdio functions can read,
    // write, seek and close it; if wrapping fails the descriptor is closed and null returned.
    FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
    }
    return file;
}

// Any byte above 0x7F means the UTF-8 name needs the UTF-8 flag; a pure ASCII name is written
// without it.
bool isAscii(const QByteArray& bytes) {
    for (const char c : bytes) {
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
    // An archive that is already open is closed first, so the same writer can be opened again.
    close();
    zlib_filefunc64_def files{};
    fill_fopen64_filefunc(&files);
    // Only the open function is replaced; the other file functions stay minizip's stdio defaults.
    files.zopen64_file = openOurFile;
    zip_ = zipOpen2_64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE, nullptr, &files);
    if (zip_ == nullptr) {
        // The temporary file may have been created before minizip failed, so it is discarded.
        UnfinishedFiles::discard(path);
        return false;
    }
    path_ = path;
    return true;
}

bool ZipArchiveWriter::openEntry(const QString& entryName, const QDateTime& modified, qint64 size,
                                 bool raw, bool text) {
    zip_fileinfo info{};
    // Deflating through minizip sets this itself when closing the entry; raw data cannot.
    info.internal_fa = text ? 1 : 0;
    info.tmz_date.tm_year = static_cast<uInt>(modified.date().year());
    // tm_mon counts from 0 as in struct tm, hence the month minus one.
    info.tmz_date.tm_mon = static_cast<uInt>(modified.date().month() - 1);
    info.tmz_date.tm_mday = static_cast<uInt>(modified.date().day());
    info.tmz_date.tm_hour = static_cast<uInt>(modified.time().hour());
    info.tmz_date.tm_min = static_cast<uInt>(modified.time().minute());
    info.tmz_date.tm_sec = static_cast<uInt>(modified.time().second());

    const QByteArray name = entryName.toUtf8();
    // Sizes from 0xffffffff up need Zip64 fields, which must be requested when the entry is
    // opened; a 5 GB file sets large to 1.
    const int large = size >= 0xffffffffLL ? 1 : 0;
    // With raw set the caller supplies data that is already deflated, but the method and window
    // bits are still given so the header records deflate.
    return zipOpenNewFileInZip4_64(handle(zip_), name.constData(), &info, nullptr, 0, nullptr, 0,
                                   nullptr, Z_DEFLATED, kLevel, raw ? 1 : 0, kWindowBits,
                                   DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                   isAscii(name) ? 0 : kUtf8NameFlag, large) == ZIP_OK;
}

bool ZipArchiveWriter::addFile(const QString& sourcePath, const QString& entryName) {
    if (zip_ == nullptr) {
        return false;
    }
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        return false;
    }
    if (!openEntry(entryName, QFileInfo(source).lastModified(), source.size(), false, false)) {
        return false;
    }
    // One heap buffer is reused for every chunk, so memory stays at 64 KiB whatever the file size.
    std::vector<char> buffer(kChunkSize);
    bool ok = true;
    while (ok) {
        const qint64 read = source.read(buffer.data(), kChunkSize);
        // A read of 0 is the end of the file; a negative read is an error and makes the result
        // false.
        if (read <= 0) {
            ok = read == 0;
            break;
        }
        ok =
            zipWriteInFileInZip(handle(zip_), buffer.data(), static_cast<unsigned>(read)) == ZIP_OK;
    }
    // The entry is closed even after a failed write, so minizip is not left inside an open entry;
    // the result is false if either step failed.
    return zipCloseFileInZip(handle(zip_)) == ZIP_OK && ok;
}

std::optional<ZipArchiveWriter::DeflatedFile>
ZipArchiveWriter::deflateFile(const QString& sourcePath, QIODevice& out) {
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    DeflatedFile file;
    file.modified = QFileInfo(source).lastModified();
    // The data starts at the device's current position, so several files can be deflated one after
    // another into the same device.
    file.offset = out.pos();
    z_stream stream{};
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, kWindowBits, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return std::nullopt;
    }
    // The same input pieces and output buffer as minizip's own deflating, ending with a finish
    // call without input, so the data is the same bytes.
    std::vector<char> input(kChunkSize);
    std::vector<Bytef> output(kChunkSize);
    // Runs deflate until it has consumed all input for Z_NO_FLUSH, or until the stream ends for
    // Z_FINISH, writing each filled buffer to out and adding the bytes to deflatedSize.
    auto drain = [&](int flush) {
        int status = Z_OK;
        do {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            status = deflate(&stream, flush);
            const qint64 produced = static_cast<qint64>(output.size() - stream.avail_out);
            if (status == Z_STREAM_ERROR ||
                (produced > 0 &&
                 out.write(reinterpret_cast<const char*>(output.data()), produced) != produced)) {
                return false;
            }
            file.deflatedSize += produced;
        } while (flush == Z_FINISH ? status != Z_STREAM_END : stream.avail_in > 0);
        return true;
    };
    bool ok = true;
    // The CRC and the size are both over the uncompressed bytes, as the zip header needs them.
    uLong crc = crc32(0L, Z_NULL, 0);
    while (ok) {
        const qint64 read = source.read(input.data(), kChunkSize);
        if (read <= 0) {
            ok = read == 0;
            break;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(input.data()), static_cast<uInt>(read));
        file.size += read;
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(read);
        ok = drain(Z_NO_FLUSH);
    }
    // The finishing call gets no input, as minizip's own close of an entry does.
    stream.avail_in = 0;
    ok = ok && drain(Z_FINISH);
    // data_type is zlib's text-or-binary guess from the bytes it saw, and it is read before
    // deflateEnd frees the stream.
    file.text = stream.data_type == Z_TEXT;
    deflateEnd(&stream);
    if (!ok) {
        return std::nullopt;
    }
    file.crc = static_cast<quint32>(crc);
    return file;
}

bool ZipArchiveWriter::addDeflated(const DeflatedFile& file, QIODevice& data,
                                   const QString& entryName) {
    // The device is positioned at the data's start before the entry is opened, so a failed seek
    // adds no entry.
    if (zip_ == nullptr || !data.seek(file.offset) ||
        !openEntry(entryName, file.modified, file.size, true, file.text)) {
        return false;
    }
    std::vector<char> buffer(kChunkSize);
    bool ok = true;
    // At most deflatedSize bytes are copied, so whatever follows this file's data in the same
    // device is not read; a short or failed read ends the loop with a false result.
    for (qint64 left = file.deflatedSize; ok && left > 0;) {
        const qint64 read = data.read(buffer.data(), std::min(left, kChunkSize));
        ok = read > 0 && zipWriteInFileInZip(handle(zip_), buffer.data(),
                                             static_cast<unsigned>(read)) == ZIP_OK;
        left -= read;
    }
    // The raw close records the uncompressed size and the CRC from deflateFile, because minizip
    // never saw the original bytes.
    return zipCloseFileInZipRaw64(handle(zip_), static_cast<ZPOS64_T>(file.size), file.crc) ==
               ZIP_OK &&
           ok;
}

bool ZipArchiveWriter::close() {
    if (zip_ == nullptr) {
        return false;
    }
    // zip_ is cleared whatever the outcome, so a second close or the destructor returns false
    // without touching the file.
    bool ok = zipClose(handle(zip_), nullptr) == ZIP_OK;
    zip_ = nullptr;
    // Only an archive that closed whole is moved to its path; otherwise the unfinished file is
    // removed.
    if (ok) {
        ok = UnfinishedFiles::complete(path_);
    } else {
        UnfinishedFiles::discard(path_);
    }
    return ok;
}
