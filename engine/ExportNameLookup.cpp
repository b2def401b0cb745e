/*
 * Finds the display name of an address for an export. getName first consults the names pool, a
 * list of {"address", "name"} entries with a hash from each address to its first index. Otherwise
 * getNameFromAddress picks a source by the first character of the system version: '5' asks the
 * messaging SMS service, '6' looks the address up in the message database and names it from its
 * first message, and all others use the address-book scan. Each result, including the bare address
 * when a source finds nothing, is appended to the pool.
 */
#include "engine/ExportNameLookup.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/LoggedValue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ReadOnlyDatabase.h"
#include "platform/foundation/SqliteGuard.h"
#include "platform/messaging/CKIMDBMessageClass.h"
#include "platform/messaging/CKSMSServiceClass.h"
#include "platform/messaging/MessagingClassRegistry.h"
#include "support/VelmoraLogger.h"

#include <QFile>
#include <sqlite3.h>

// A read-only connection with its two lookups prepared once; each use resets them, so no
// read lock outlives a lookup.
class ExportNameLookup::MessageDatabase {
public:
    // A failed open leaves both statements null, so isReady is false.
    explicit MessageDatabase(const QString& path) : path_(path) {
        db_ = ReadOnlyDatabase::open(path);
        if (db_ == nullptr) {
            return;
        }
        prepare("SELECT ROWID FROM handle WHERE id like ?", &handle_);
        prepare("SELECT ROWID FROM message WHERE handle_id=?", &message_);
    }
    ~MessageDatabase() {
        // Statements are finalized before the connection is closed, since sqlite3_close refuses a
        // connection with unfinalized statements; finalizing a null statement does nothing.
        sqlite3_finalize(handle_);
        sqlite3_finalize(message_);
        sqlite3_close(db_);
    }
    MessageDatabase(const MessageDatabase&) = delete;
    MessageDatabase& operator=(const MessageDatabase&) = delete;

    // A database without the tables is not kept: it may be a copy still being written.
    bool isReady() const { return handle_ && message_; }
    const QString& path() const { return path_; }

    std::optional<int> handleIdOf(const QString& address) {
        const QByteArray text = address.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because text is destroyed when this
        // function returns.
        sqlite3_bind_text(handle_, 1, text.constData(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return firstInt(handle_);
    }

    std::optional<int> firstMessageOf(int handleId) {
        sqlite3_bind_int(message_, 1, handleId);
        return firstInt(message_);
    }

private:
    void prepare(const char* sql, sqlite3_stmt** stmt) {
        // A failed prepare leaves the statement null, which is how isReady notices missing tables.
        if (sqlite3_prepare_v2(db_, sql, -1, stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(*stmt);
            *stmt = nullptr;
        }
    }

    static std::optional<int> firstInt(sqlite3_stmt* stmt) {
        std::optional<int> value;
        // Only the first row is read; the reset below runs whether a row came or not.
        if (SqliteGuard::step(stmt) == SQLITE_ROW) {
            value = sqlite3_column_int(stmt, 0);
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return value;
    }

    QString path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* handle_ = nullptr;
    sqlite3_stmt* message_ = nullptr;
};

ExportNameLookup::ExportNameLookup() = default;

ExportNameLookup::~ExportNameLookup() = default;

void ExportNameLookup::setNamesPool(QList<Entry> namesPool) {
    namesPool_ = std::move(namesPool);
    // The index is rebuilt from scratch so it matches the new list's positions.
    poolIndex_.clear();
    for (qsizetype i = 0; i < namesPool_.size(); ++i) {
        indexPoolEntry(i);
    }
}

void ExportNameLookup::indexPoolEntry(qsizetype index) {
    const QString address = namesPool_.at(index).value(QStringLiteral("address"));
    // Only the first index of an address is kept: for entries [A→x, A→y], getName(A) returns x.
    if (!poolIndex_.contains(address)) {
        poolIndex_.insert(address, index);
    }
}

QString ExportNameLookup::loggedAddress(const QString& address) {
    // Integer division: a 12-character address keeps 9 characters and a 3-character one keeps 2,
    // before shortening.
    return LoggedValue::shortened(address.left(address.size() * 3 / 4));
}

QString ExportNameLookup::messageDatabasePath() {
    // The simulator reads the bundled resource sms6.db instead of the phone's database.
    if (VelmoraLogger::isSimulator()) {
        return Paths::pathForResource(QStringLiteral("sms6"), QStringLiteral("db"));
    }
    return Paths::resolvePhonePath(QStringLiteral("/private/var/mobile/Library/SMS/sms.db"));
}

QString ExportNameLookup::oldGetNameFromAddress(const QString& address) {
    return scan_.oldGetNameFromAddress(address);
}

QString ExportNameLookup::getNameFromAddress(const QString& address) {
    VelmoraLogger::log(QStringLiteral("Looking name for %1").arg(loggedAddress(address)),
                       Severity::Dev);
    const QString version = Device::systemVersion();
    if (version.startsWith(u'5')) {
        VelmoraLogger::log(QStringLiteral("We are on iOS 5"), Severity::Dev);
        return nameFromSMSService(address);
    }
    if (version.startsWith(u'6')) {
        VelmoraLogger::log(QStringLiteral("We are on iOS 6"), Severity::Dev);
        return nameFromMessageDatabase(address);
    }
    if (version.startsWith(u'7') || version.startsWith(u'8')) {
        return oldGetNameFromAddress(address);
    }
    VelmoraLogger::log(QStringLiteral("We are on iOS 4"), Severity::Dev);
    return oldGetNameFromAddress(address);
}

qint64 ExportNameLookup::indexOfNameInPoolForAddress(const QString& address) const {
    const auto it = poolIndex_.constFind(address);
    return it == poolIndex_.constEnd() ? -1 : static_cast<qint64>(*it);
}

QString ExportNameLookup::getName(const QString& address) {
    const qint64 index = indexOfNameInPoolForAddress(address);
    if (index >= 0) {
        return namesPool_.at(static_cast<qsizetype>(index)).value(QStringLiteral("name"));
    }
    // The fallback answer is cached too, so an address that no source could name is not looked up
    // again.
    const QString name = getNameFromAddress(address);
    namesPool_.append({{QStringLiteral("address"), address}, {QStringLiteral("name"), name}});
    indexPoolEntry(namesPool_.size() - 1);
    return name;
}

QString ExportNameLookup::nameFromSMSService(const QString& address) {
    const auto cls =
        MessagingClassRegistry::lookUp<CKSMSServiceClass>(QStringLiteral("CKSMSService"));
    // Each missing piece (class, shared service, entity or its name) gives the address back
    // unchanged.
    if (!cls) {
        return address;
    }
    const auto service = cls->sharedSMSService();
    if (!service) {
        return address;
    }
    const auto entity = service->copyEntityForAddressString(address);
    if (!entity || entity->name().isNull()) {
        return address;
    }
    return entity->name();
}

QString ExportNameLookup::nameFromMessageDatabase(const QString& address) {
    const QString path = messageDatabasePath();
    // The connection is reused across lookups and reopened only when the resolved path changes.
    if (!messageDatabase_ || messageDatabase_->path() != path) {
        messageDatabase_ = std::make_unique<MessageDatabase>(path);
    }
    if (!messageDatabase_->isReady()) {
        // An unready connection is dropped, so the next lookup tries to open the database again.
        messageDatabase_.reset();
        return address;
    }
    const std::optional<int> handleId = messageDatabase_->handleIdOf(address);
    if (!handleId) {
        return address;
    }
    VelmoraLogger::log(QStringLiteral("HANDLE_ID:%1").arg(*handleId), Severity::Dev);

    const std::optional<int> rowId = messageDatabase_->firstMessageOf(*handleId);
    if (!rowId) {
        return address;
    }
    VelmoraLogger::log(QStringLiteral("ROWID:%1").arg(*rowId), Severity::Dev);

    const auto cls =
        MessagingClassRegistry::lookUp<CKIMDBMessageClass>(QStringLiteral("CKIMDBMessage"));
    // The name comes from a message object for the handle's first message row; a missing class,
    // object or name gives the address back.
    const auto imdbMessage = cls ? cls->initWithRecordID(static_cast<qint64>(*rowId)) : nullptr;
    if (!imdbMessage || imdbMessage->personName().isNull()) {
        return address;
    }
    return imdbMessage->personName();
}
