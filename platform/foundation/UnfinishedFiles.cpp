/*
 * Writes each export file under a hidden temporary name beside its final path and renames it into
 * place only on complete. A process-wide registry guarded by one mutex records the final paths now
 * being written. abandonAll deletes every temporary file and refuses new ones until resume, so a
 * complete for an abandoned path fails and its file never appears.
 */
#include "platform/foundation/UnfinishedFiles.h"

#include "platform/foundation/FileManager.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {
const QString kSuffix = QStringLiteral(".part");

struct Registry {
    std::mutex lock;
    QSet<QString> writing; // final paths
    bool refusing = false;
};

Registry& registry() {
    // Never destroyed: a worker may still finish a file while the process exits.
    static auto* instance = new Registry;
    return *instance;
}

// Errors from unlink are ignored.
void removeTemporary(const QString& path) {
    ::unlink(QFile::encodeName(UnfinishedFiles::temporaryPath(path)).constData());
}
} // namespace

// Example: "/out/a.txt" gives "/out/.a.txt.part".
QString UnfinishedFiles::temporaryPath(const QString& path) {
    const QFileInfo info(path);
    return QStringLiteral("%1/.%2%3").arg(info.path(), info.fileName(), kSuffix);
}

bool UnfinishedFiles::isTemporaryName(const QString& name) {
    // At least one character must sit between the dot and the suffix, so ".x.part" matches but
    // ".part" and "..part" do not.
    return name.startsWith(u'.') && name.endsWith(kSuffix) && name.size() > kSuffix.size() + 1;
}

int UnfinishedFiles::create(const QString& path) {
    if (path.isEmpty()) {
        return -1;
    }
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (r.refusing) {
        return -1;
    }
    // A path is recorded only when its temporary file opened, so a failed create leaves the
    // registry unchanged.
    const int fd = FileManager::createFileForWriting(temporaryPath(path));
    if (fd >= 0) {
        r.writing.insert(path);
    }
    return fd;
}

bool UnfinishedFiles::complete(const QString& path, QString* error) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // A path not found was never created here, was already completed or discarded, or was removed
    // by abandonAll.
    if (!r.writing.remove(path)) {
        if (error) {
            *error = QStringLiteral("the export was interrupted");
        }
        return false;
    }
    if (::rename(QFile::encodeName(temporaryPath(path)).constData(),
                 QFile::encodeName(path).constData()) != 0) {
        if (error) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
        }
        // A failed rename still deletes the temporary file, so no partial file stays behind.
        removeTemporary(path);
        return false;
    }
    return true;
}

void UnfinishedFiles::discard(const QString& path) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (r.writing.remove(path)) {
        removeTemporary(path);
    }
}

QStringList UnfinishedFiles::abandonAll() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.refusing = true;
    // The sorted copy is made before the set is cleared, so callers get a stable list of the final
    // paths that were given up.
    QStringList removed(r.writing.begin(), r.writing.end());
    removed.sort();
    for (const QString& path : removed) {
        removeTemporary(path);
    }
    r.writing.clear();
    return removed;
}

void UnfinishedFiles::resume() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.refusing = false;
}
