#include "engine/BackgroundZipPacker.h"

#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

BackgroundZipPacker::BackgroundZipPacker(const QString& folder) {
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
    thread_ = std::thread([this] { work(); });
}

BackgroundZipPacker::~BackgroundZipPacker() {
    {
        std::lock_guard guard(lock_);
        queue_.clear();
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BackgroundZipPacker::fileFinished(const QString& path) {
    {
        std::lock_guard guard(lock_);
        if (stopping_ || !thread_.joinable()) {
            return;
        }
        queue_.push_back(path);
    }
    wake_.notify_all();
}

void BackgroundZipPacker::finish() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BackgroundZipPacker::work() {
    for (;;) {
        QString path;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            path = queue_.front();
            queue_.pop_front();
        }
        // Only this thread touches the spill file until finish() has joined it.
        const auto file = ZipArchiveWriter::deflateFile(path, spill_);
        std::lock_guard guard(lock_);
        if (file) {
            deflated_.insert(path, *file);
        } else {
            deflated_.remove(path);
        }
    }
}

bool BackgroundZipPacker::addTo(ZipArchiveWriter& zip, const QString& path,
                                const QString& entryName) {
    const auto found = deflated_.constFind(path);
    if (found != deflated_.constEnd() && !thread_.joinable()) {
        const QFileInfo now(path);
        if (now.isFile() && now.size() == found->size && now.lastModified() == found->modified &&
            spill_.seek(found->offset)) {
            return zip.addDeflated(*found, spill_, entryName);
        }
    }
    return zip.addFile(path, entryName);
}
