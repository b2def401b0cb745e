#include "platform/foundation/ReadOnlyDatabase.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/LocalTime.h"
#include "platform/foundation/SnapshotFolder.h"
#include "platform/foundation/SqliteGuard.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <mutex>
#include <sqlite3.h>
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

class SnapshotStore {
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

SnapshotStore& store() {
    static SnapshotStore instance;
    return instance;
}

sqlite3* openWith(const QString& path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

} // namespace

bool ReadOnlyDatabase::needsSnapshot(const QString& path) {
    for (const QString& suffix : kSidecars) {
        if (QFileInfo::exists(path + suffix)) {
            return true;
        }
    }
    return isWalDatabase(path);
}

sqlite3* ReadOnlyDatabase::open(const QString& path) {
    // An empty name would give a private temporary database instead of a failure.
    // Only regular files: a FIFO would block the opener (or the snapshot's copy) for good.
    if (!FileManager::isRegularFile(path)) {
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (needsSnapshot(path)) {
        const QString snapshot = store().snapshotOf(path);
        if (snapshot.isEmpty()) {
            return nullptr;
        }
        // Read-write on our own copy, so SQLite may replay the log or roll back a journal;
        // query_only keeps every statement from changing it.
        db = openWith(snapshot, SQLITE_OPEN_READWRITE);
        if (db != nullptr) {
            sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
        }
    } else {
        db = openWith(path, SQLITE_OPEN_READONLY);
    }
    if (db != nullptr) {
        // A plan never depends on a bound value: otherwise a LIKE against a parameter makes
        // SQLite compile its statement again on the first step after every new binding.
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
        LocalTime::installSqlFunction(db);
        SqliteGuard::install(db);
    }
    return db;
}
