#include "platform/ui/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace {
std::mutex& heldLock() {
    static std::mutex mutex;
    return mutex;
}

// Sandbox folder -> the descriptor holding its lock; kept open until the process ends.
QMap<QString, int>& heldLocks() {
    static QMap<QString, int> locks;
    return locks;
}

QString keyOf(const QString& sandbox) {
    return QDir::cleanPath(QDir(sandbox).absolutePath());
}
} // namespace

InstanceLock::Result InstanceLock::acquire(const QString& sandbox) {
    const QString key = keyOf(sandbox);
    const std::lock_guard guard(heldLock());
    if (heldLocks().contains(key)) {
        return Result::Acquired;
    }
    if (!QDir().mkpath(key)) {
        return Result::Unavailable;
    }
    const QByteArray path = QFile::encodeName(key + QStringLiteral("/instance.lock"));
    // Close-on-exec: a program this one starts must not keep the sandbox locked after it ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return Result::Unavailable;
    }
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::HeldElsewhere : Result::Unavailable;
    }
    heldLocks().insert(key, fd);
    return Result::Acquired;
}
