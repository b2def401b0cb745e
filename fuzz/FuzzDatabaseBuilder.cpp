#include "FuzzDatabaseBuilder.h"

#include "platform/foundation/SqliteGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <sqlite3.h>

namespace {

// The script may build tables, views, triggers and rows, nothing that reaches outside the file.
int allowBuilding(void*, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DELETE:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_INSERT:
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_TRANSACTION:
    case SQLITE_UPDATE:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
    case SQLITE_SAVEPOINT:
    case SQLITE_ALTER_TABLE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

int stopBuilding(void* steps) {
    return ++*static_cast<int*>(steps) > 2000 ? 1 : 0;
}

} // namespace

bool FuzzDatabaseBuilder::build(const QByteArray& sql, const QString& path) {
    // VACUUM INTO writes a file of its own choosing and is not seen by the authorizer.
    if (sql.toLower().contains("vacuum") || sql.contains('\0')) {
        return false;
    }
    // Built in memory and written in one piece: on a file every statement of the script was a
    // transaction of its own with its journal and syncs, which cost most of each input's time.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_exec(db, "PRAGMA max_page_count=1024", nullptr, nullptr, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    int steps = 0;
    sqlite3_progress_handler(db, 1000, &stopBuilding, &steps);
    sqlite3_set_authorizer(db, &allowBuilding, nullptr);
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    sqlite3_int64 length = 0;
    unsigned char* image = sqlite3_serialize(db, "main", &length, 0);
    sqlite3_close(db);
    QFile file(path);
    const bool written = image != nullptr && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         file.write(reinterpret_cast<const char*>(image), length) == length;
    sqlite3_free(image);
    return written;
}

void FuzzDatabaseBuilder::prepareSandbox() {
    static QTemporaryDir sandbox;
    qputenv("PAPYRANT_SANDBOX", QFile::encodeName(sandbox.path()));
    qputenv("PAPYRANT_DEVICE_ROOT", QFile::encodeName(sandbox.path() + QStringLiteral("/device")));
    QDir().mkpath(sandbox.path() + QStringLiteral("/device"));
    SqliteGuard::setStepTimeLimit(std::chrono::milliseconds(500));
}

QString FuzzDatabaseBuilder::buildInSandbox(const std::uint8_t* data, std::size_t size,
                                            const QString& fileName) {
    const QString path = QString::fromLocal8Bit(qgetenv("PAPYRANT_SANDBOX")) + u'/' + fileName;
    const QByteArray sql(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    return build(sql, path) ? path : QString();
}
