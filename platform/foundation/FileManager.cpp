/*
 * Wraps file-system calls, and most of them answer an empty path with failure or nothing before
 * touching the file system. Before writing, removeLinkAt unlinks a symbolic link standing at the
 * destination, so the data lands in a new file at that path rather than in the link's target.
 * Opening for reading or creating is non-blocking, and the type is checked on the descriptor with
 * fstat, so only a regular file is used.
 */
#include "platform/foundation/FileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileManager::fileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool FileManager::isDirectory(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QStringList FileManager::contentsOfDirectory(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    // Entries are sorted by name and include hidden and system ones, but not "." or "..".
    return QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool FileManager::createDirectory(const QString& path, bool withIntermediates) {
    if (path.isEmpty()) {
        return false;
    }
    return withIntermediates ? QDir().mkpath(path) : QDir().mkdir(path);
}

bool FileManager::removeItem(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    // A link to a directory is removed as a link by QFile::remove. Only a real directory is
    // removed with its contents.
    if (info.isDir() && !info.isSymLink()) {
        return QDir(path).removeRecursively();
    }
    return QFile::remove(path);
}

bool FileManager::isRegularFile(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

bool FileManager::removeLinkAt(const QString& path) {
    QString bare = path;
    // "link/" would name the link's target.
    while (bare.size() > 1 && bare.endsWith(u'/')) {
        bare.chop(1);
    }
    struct stat info {};
    if (bare.isEmpty() || ::lstat(QFile::encodeName(bare).constData(), &info) != 0 ||
        !S_ISLNK(info.st_mode)) {
        // True means no link stands there any more. A missing path, an empty one or a non-link
        // counts as success, so callers go on to open it.
        return true;
    }
    return ::unlink(QFile::encodeName(bare).constData()) == 0;
}

int FileManager::createFileForWriting(const QString& path) {
    if (path.isEmpty() || !removeLinkAt(path)) {
        return -1;
    }
    // Non-blocking, so a FIFO standing there fails at once instead of waiting for a reader.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    // After the type check, the descriptor goes back to blocking so that later writes wait
    // normally. The caller owns the returned descriptor and closes it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<QByteArray> FileManager::readFile(const QString& path, qint64 maxBytes) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    // Non-blocking, so opening a FIFO with no writer returns at once; the type is checked on the
    // descriptor itself, so nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    QFile file;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    if (maxBytes < 0) {
        return file.readAll();
    }
    // The size may change after fstat: the read itself is bounded too.
    if (info.st_size > maxBytes) {
        return std::nullopt;
    }
    // Reading one byte past the limit catches a file that grew after fstat. E.g. with maxBytes
    // 65536, a read that returns 65537 bytes fails.
    QByteArray data = file.read(maxBytes + 1);
    if (data.size() > maxBytes) {
        return std::nullopt;
    }
    return data;
}

bool FileManager::writeFileAtomically(const QString& path, const QByteArray& data) {
    // QSaveFile would save to a link's target.
    if (path.isEmpty() || !removeLinkAt(path)) {
        return false;
    }
    // QSaveFile writes to a temporary file and renames it over the path on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
