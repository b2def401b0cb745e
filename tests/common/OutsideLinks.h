#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <sys/stat.h>

// Links named after files the program is about to write in `folder`, pointing into `outside`:
// in turn to a file with content, to an empty folder and to nowhere. Remembers what `outside`
// held so a test can tell whether anything was written, emptied or created through a link.
class OutsideLinks {
public:
    OutsideLinks(const QString& outside, const QString& folder, const QStringList& names)
        : outside_(outside) {
        placed_ = QDir().mkpath(outside);
        for (int i = 0; i < names.size(); ++i) {
            const QString target = QStringLiteral("%1/target-%2").arg(outside).arg(i);
            if (i % 3 == 0) {
                QFile file(target);
                placed_ = placed_ && file.open(QIODevice::WriteOnly) &&
                          file.write("outside, not ours\n") > 0;
            } else if (i % 3 == 1) {
                placed_ = placed_ && QDir().mkpath(target);
                QFile inside(target + QStringLiteral("/inside.txt"));
                placed_ = placed_ && inside.open(QIODevice::WriteOnly) && inside.write("kept") > 0;
            } // else the link points to nowhere
            const QString link = folder + u'/' + names[i];
            QFile::remove(link);
            placed_ = placed_ && QFile::link(target, link) && isLink(link);
        }
        before_ = snapshot();
    }

    bool placed() const { return placed_; }
    bool targetsUntouched() const { return snapshot() == before_; }

    static bool isLink(const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
    }
    // A regular file standing at path itself, not reached through a link.
    static bool isRegularFile(const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
    }

private:
    // Every entry below `outside` with its content (folders: empty).
    QMap<QString, QByteArray> snapshot() const {
        QMap<QString, QByteArray> entries;
        QDirIterator it(outside_,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            entries.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return entries;
    }

    QString outside_;
    bool placed_ = false;
    QMap<QString, QByteArray> before_;
};
