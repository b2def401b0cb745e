/*
 * Deflates finished files on a job queue into an unnamed temporary file and records, per path,
 * where the deflated data sit together with the file's size and modification time. addTo reuses
 * those data only after finish has drained the queue and while the file still matches the record;
 * otherwise it falls back to ordinary packing. When the temporary file cannot be made, the packer
 * only passes files through.
 */
#include "engine/BackgroundZipPacker.h"

#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

BackgroundZipPacker::BackgroundZipPacker(const QString& folder) {
    // O_TMPFILE makes a file with no name on the folder's filesystem; it disappears when the
    // descriptor is closed.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return; // no place for the data: every file is packed at the end
    }
    // Unbuffered: a write that fails (a full disk) fails at once, and the file is packed anew.
    if (!spill_.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return;
    }
    // Set only once QFile owns the descriptor (AutoCloseHandle); when that open fails the
    // descriptor is closed by hand above.
    spilling_ = true;
}

BackgroundZipPacker::~BackgroundZipPacker() = default;

void BackgroundZipPacker::fileFinished(const QString& path) {
    if (spilling_) {
        // path is copied into the job. Without spilling nothing is queued, so addTo always packs
        // from the file itself.
        deflater_.post([this, path] { deflate(path); });
    }
}

void BackgroundZipPacker::finish() {
    // Pending::Run lets queued deflations finish before the thread stops; only then is finished_
    // set, and addTo reads deflated_ only when it is.
    deflater_.stop(JobQueue::Pending::Run);
    finished_ = true;
}

void BackgroundZipPacker::deflate(const QString& path) {
    const auto file = ZipArchiveWriter::deflateFile(path, spill_);
    if (file) {
        deflated_.insert(path, *file);
    } else {
        // A failed deflation removes any earlier record for the same path, so stale data are never
        // reused.
        deflated_.remove(path);
    }
}

bool BackgroundZipPacker::addTo(ZipArchiveWriter& zip, const QString& path,
                                const QString& entryName) {
    // Before finish the table is not consulted at all, since the packer's thread may still be
    // writing it.
    const auto found = finished_ ? deflated_.constFind(path) : deflated_.constEnd();
    if (found != deflated_.constEnd()) {
        const QFileInfo now(path);
        // Reuse needs a regular file with the recorded size and modification time and a spill file
        // that can be positioned at its data; any mismatch falls through to addFile.
        if (now.isFile() && now.size() == found->size && now.lastModified() == found->modified &&
            spill_.seek(found->offset)) {
            return zip.addDeflated(*found, spill_, entryName);
        }
    }
    return zip.addFile(path, entryName);
}
