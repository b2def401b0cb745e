/*
 * Makes a folder read-only for one test. When the process runs as root it tries a read-only bind
 * mount and checks it with a write probe; otherwise, or if the check fails, it falls back to chmod
 * -R a-w. The destructor undoes whichever method took effect. fingerprint() records the tree's
 * entries so that two readings can be compared.
 */
#include "tests/common/ReadOnlyTree.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

namespace {

bool run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    // A command counts as successful only if it finishes within 30 seconds, exits normally and
    // returns code 0.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void setWritable(const QString& folder, bool writable) {
    // Undoing this restores only the owner's write bit (u+w), not any write bits that group or
    // others had before.
    run(QStringLiteral("chmod"),
        {QStringLiteral("-R"), writable ? QStringLiteral("u+w") : QStringLiteral("a-w"), folder});
}

} // namespace

ReadOnlyTree::ReadOnlyTree(const QString& folder) : folder_(folder) {
    if (::geteuid() == 0) {
        mounted_ = run(QStringLiteral("mount"), {QStringLiteral("--bind"), QStringLiteral("-o"),
                                                 QStringLiteral("ro"), folder_, folder_});
        if (mounted_ && QFileInfo(folder_).isWritable()) {
            QFile probe(folder_ + QStringLiteral("/.write-probe"));
            if (probe.open(QIODevice::WriteOnly)) {
                // The bind took effect without the read-only flag (old mount): undo and fall back.
                probe.close();
                probe.remove();
                run(QStringLiteral("umount"), {folder_});
                mounted_ = false;
            }
        }
    }
    // This also covers the case where mount itself failed, so the tree is always made read-only by
    // one of the two means.
    if (!mounted_) {
        setWritable(folder_, false);
    }
}

ReadOnlyTree::~ReadOnlyTree() {
    if (mounted_) {
        run(QStringLiteral("umount"), {folder_});
    } else {
        setWritable(folder_, true);
    }
}

QMap<QString, QString> ReadOnlyTree::fingerprint(const QString& folder) {
    QMap<QString, QString> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // Keys keep the separator after folder, so a file directly inside the folder is recorded
        // as "/name".
        const QString relative = path.mid(folder.size());
        // Links are recorded by their target and are not followed, so a link into another tree is
        // not hashed.
        if (info.isSymLink()) {
            entries.insert(relative, QStringLiteral("link ") + info.symLinkTarget());
        } else if (info.isDir()) {
            entries.insert(relative, QStringLiteral("folder"));
        } else {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha1);
            // A file that cannot be opened still gets an entry, with its size and the SHA-1 of no
            // data.
            if (file.open(QIODevice::ReadOnly)) {
                hash.addData(&file);
            }
            entries.insert(relative, QStringLiteral("file %1 %2")
                                         .arg(info.size())
                                         .arg(QString::fromLatin1(hash.result().toHex())));
        }
    }
    return entries;
}
