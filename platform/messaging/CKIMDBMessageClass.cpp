#include "platform/messaging/CKIMDBMessageClass.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ReadOnlyDatabase.h"
#include "platform/foundation/SqliteGuard.h"
#include "platform/messaging/AddressBookMatcher.h"

#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// The simulator is recognised by its model name, as everywhere else in the system.
bool isSimulatorModel() {
    const QString model = Device::model();
    return model == QLatin1String("iPhone Simulator") || model == QLatin1String("iPad Simulator");
}

// The message database as last opened on this thread, with its query prepared. A name is looked
// up for conversation after conversation; opening and reading the schema each time cost more
// than the query. Kept only while the path names the same file.
class OpenMessageDatabase {
public:
    OpenMessageDatabase() = default;
    ~OpenMessageDatabase() { close(); }
    OpenMessageDatabase(const OpenMessageDatabase&) = delete;
    OpenMessageDatabase& operator=(const OpenMessageDatabase&) = delete;

    // The prepared query on the file now at dbPath, or null when it cannot be opened.
    sqlite3_stmt* queryFor(const QString& dbPath) {
        const QByteArray encoded = QFile::encodeName(dbPath);
        struct stat info {};
        if (::stat(encoded.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
            close();
            return nullptr;
        }
        if (stmt_ && path_ == encoded && device_ == info.st_dev && inode_ == info.st_ino) {
            return stmt_;
        }
        close();
        db_ = ReadOnlyDatabase::open(dbPath);
        if (db_ == nullptr ||
            sqlite3_prepare_v2(db_,
                               "SELECT handle.id,handle.country FROM message JOIN handle "
                               "ON handle.ROWID = message.handle_id WHERE message.ROWID = ?",
                               -1, &stmt_, nullptr) != SQLITE_OK) {
            close();
            return nullptr;
        }
        path_ = encoded;
        device_ = info.st_dev;
        inode_ = info.st_ino;
        return stmt_;
    }

private:
    void close() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        sqlite3_close(db_);
        db_ = nullptr;
        path_.clear();
    }

    QByteArray path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// A handle's address and the region the phone recorded for it (empty when none).
struct Handle {
    QString address;
    QString region;
};

QString columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

std::optional<Handle> handleOfMessage(const QString& dbPath, qint64 recordID) {
    if (dbPath.isEmpty()) {
        return std::nullopt;
    }
    thread_local OpenMessageDatabase database;
    sqlite3_stmt* stmt = database.queryFor(dbPath);
    if (!stmt) {
        return std::nullopt;
    }
    std::optional<Handle> handle;
    sqlite3_bind_int64(stmt, 1, recordID);
    if (SqliteGuard::step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
        handle = Handle{columnText(stmt, 0), columnText(stmt, 1)};
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return handle;
}

} // namespace

QString CKIMDBMessageClass::className() const {
    return QStringLiteral("CKIMDBMessage");
}

std::shared_ptr<CKIMDBMessage> CKIMDBMessageClass::initWithRecordID(qint64 recordID) const {
    const std::optional<Handle> handle = handleOfMessage(messageDatabasePath(), recordID);
    if (!handle) {
        return nullptr;
    }
    const auto person =
        AddressBookMatcher::personInAddressBook(handle->address, handle->address, handle->region);
    return std::make_shared<CKIMDBMessage>(recordID, handle->address,
                                           person ? person->compositeName() : QString());
}

QString CKIMDBMessageClass::messageDatabasePath() {
    if (isSimulatorModel()) {
        return Paths::pathForResource(QStringLiteral("sms6"), QStringLiteral("db"));
    }
    return Paths::resolvePhonePath(QStringLiteral("/private/var/mobile/Library/SMS/sms.db"));
}
