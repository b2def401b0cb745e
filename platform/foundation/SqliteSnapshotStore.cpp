#include "platform/foundation/SqliteSnapshotStore.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/SnapshotFolder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const QStringList kSidecars = {QStringLiteral("-wal"), QStringLiteral("-journal")};

// Identifies the files a snapshot was taken from: a changed database or log gets a new one.
QString signatureOf(const QString& path) {
    QString signature;
    for (const QString& suffix : QStringList{QString()} + kSidecars) {
        const QFileInfo info(path + suffix);
        if (info.exists()) {
            signature += QStringLiteral("%1:%2:%3;")
                             .arg(suffix)
                             .arg(info.size())
                             .arg(info.lastModified().toMSecsSinceEpoch());
        }
    }
    return signature;
}

bool isWalDatabase(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray header = file.read(20);
    // Bytes 18 and 19 are the write and read format versions; 2 means WAL.
    return header.size() == 20 && header.startsWith(QByteArrayLiteral("SQLite format 3")) &&
           (header.at(18) == 2 || header.at(19) == 2);
}

bool copyPrivately(const QString& from, const QString& to) {
    if (!QFile::copy(from, to)) {
        return false;
    }
    // The copy keeps the source's mode; ours must be writable for SQLite to replay its log.
    return QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

class Snapshots {
public:
    // The snapshot's database path for the files now at path, taken on first use.
    QString snapshotOf(const QString& path) {
        const QString key = QFileInfo(path).absoluteFilePath();
        const QString signature = signatureOf(key);
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = current_.find(key);
        if (found != current_.end() && found->second.signature == signature) {
            return found->second.database;
        }
        std::unique_ptr<QTemporaryDir> folder = SnapshotFolder::create();
        if (!folder) {
            return {};
        }
        const QString database = folder->filePath(QStringLiteral("snapshot.db"));
        if (!copyPrivately(key, database)) {
            return {};
        }
        for (const QString& suffix : kSidecars) {
            if (QFileInfo::exists(key + suffix) &&
                (!FileManager::isRegularFile(key + suffix) ||
                 !copyPrivately(key + suffix, database + suffix))) {
                return {};
            }
        }
        // An older snapshot may still have open connections; it is kept until the process ends,
        // when the store's end removes every folder.
        folders_.push_back(std::move(folder));
        current_[key] = Entry{signature, database};
        return database;
    }

private:
    struct Entry {
        QString signature;
        QString database;
    };
    std::mutex mutex_;
    std::map<QString, Entry> current_;
    std::vector<std::unique_ptr<QTemporaryDir>> folders_;
};

Snapshots& store() {
    static Snapshots instance;
    return instance;
}

} // namespace

bool SqliteSnapshotStore::needsSnapshot(const QString& path) {
    for (const QString& suffix : kSidecars) {
        if (QFileInfo::exists(path + suffix)) {
            return true;
        }
    }
    return isWalDatabase(path);
}

QString SqliteSnapshotStore::snapshotOf(const QString& path) {
    return store().snapshotOf(path);
}
