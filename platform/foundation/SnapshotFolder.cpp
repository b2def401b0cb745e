#include "platform/foundation/SnapshotFolder.h"

#include "platform/foundation/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <unistd.h>

namespace {
// The process's start time in clock ticks after boot (field 22 of /proc/PID/stat): with the id,
// it tells a process from a later one given the same id.
QByteArray startTimeOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray line = stat.readAll();
    // The command name (field 2) stands in parentheses and may hold blanks and parentheses.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0) {
        return {};
    }
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    constexpr qsizetype kStartTime = 22 - 3; // fields after the name start at field 3
    return fields.size() > kStartTime ? fields.at(kStartTime) : QByteArray();
}
} // namespace

QString SnapshotFolder::location() {
    return Paths::cacheFolder() + QStringLiteral("/snapshots");
}

QString SnapshotFolder::ownerPrefix(qint64 pid) {
    const QByteArray start = startTimeOf(pid);
    return start.isEmpty() ? QString()
                           : QStringLiteral("%1-%2-").arg(pid).arg(QString::fromLatin1(start));
}

std::unique_ptr<QTemporaryDir> SnapshotFolder::create() {
    const QString folder = location();
    const QString prefix = ownerPrefix(QCoreApplication::applicationPid());
    if (prefix.isEmpty() || !QDir().mkpath(folder)) {
        return nullptr;
    }
    // The snapshots hold a copy of the phone's messages: only the owner may look in.
    QFile::setPermissions(Paths::cacheFolder(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto made = std::make_unique<QTemporaryDir>(folder + u'/' + prefix + QStringLiteral("XXXXXX"));
    if (!made->isValid()) {
        return nullptr;
    }
    return made;
}

int SnapshotFolder::removeStale() {
    static const QRegularExpression name(QStringLiteral("^(\\d+)-(\\d+)-[^/]+$"));
    QDir folder(location());
    int removed = 0;
    for (const QString& entry : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QRegularExpressionMatch match = name.match(entry);
        if (!match.hasMatch()) {
            continue;
        }
        const QString owner = ownerPrefix(match.captured(1).toLongLong());
        if (!owner.isEmpty() && entry.startsWith(owner)) {
            continue; // its process is still running
        }
        // Links inside are removed, not followed.
        if (QDir(folder.filePath(entry)).removeRecursively()) {
            ++removed;
        }
    }
    return removed;
}
