/*
 * Finds a display name for a message address, choosing the lookup from the first character of the
 * system version text and remembering each answer in namesPool_. getName checks the pool first and
 * calls getNameFromAddress only for an address it has not seen yet. The message-database lookup
 * runs two read-only SQLite queries through the Statement and Connection guards below, which
 * release their handles on every early return. Each lookup falls back to returning the address
 * unchanged.
 */
#include "export/ExportNameLookup.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/messaging/CKIMDBMessageClass.h"
#include "platform/messaging/CKSMSServiceClass.h"
#include "platform/messaging/MessagingClassRegistry.h"
#include "support/VelmoraLogger.h"

#include <QFile>
#include <sqlite3.h>

namespace {

// Finalizes its statement on every path out of a lookup.
class Statement {
public:
    // A failed prepare leaves stmt_ null. Callers then skip binding, and stepRow() reports no row.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { finalize(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    // Returns false for a missing statement, for SQLITE_DONE and for any error alike, and callers
    // treat each of these as no match.
    bool stepRow() const { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
    // Nulling stmt_ turns any later call, the destructor's included, into a finalize of NULL,
    // which SQLite ignores. This lets a lookup release one query before it prepares the next.
    void finalize() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

class Connection {
public:
    explicit Connection(const QString& path) {
        // The database is opened read-only. sqlite3_open_v2 can return a handle even when it
        // fails, so close() releases that handle and leaves db_ null, which is the failure signal
        // callers check.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK) {
            close();
        }
    }
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* get() const { return db_; }
    // sqlite3_close on NULL does nothing, so the destructor running after an explicit close() has
    // no effect.
    void close() {
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

} // namespace

QString ExportNameLookup::loggedAddress(const QString& address) {
    // Drops the last quarter of the address from the log. A 12-character address logs its first 9
    // characters (12 * 3 / 4). The integer division rounds the kept length down, so a 3-character
    // address logs 2.
    return address.left(address.size() * 3 / 4);
}

QString ExportNameLookup::messageDatabasePath() {
    // On the simulator, a bundled sms6.db resource is opened instead of the device path.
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
    // Dispatches on the version text's first character only. "5..." asks the SMS service, "6..."
    // queries the message database, and "7..." and "8..." use the scan. Every other text, "4.3"
    // included, also uses the scan after logging the iOS 4 line.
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

// Scans the pool linearly and returns the first entry whose address matches exactly, or -1.
// getName appends only after a miss, so each address appears in the pool once.
qint64 ExportNameLookup::indexOfNameInPoolForAddress(const QString& address) const {
    for (qsizetype i = 0; i < namesPool_.size(); ++i) {
        if (namesPool_.at(i).value(QStringLiteral("address")) == address) {
            return static_cast<qint64>(i);
        }
    }
    return -1;
}

QString ExportNameLookup::getName(const QString& address) {
    const qint64 index = indexOfNameInPoolForAddress(address);
    if (index >= 0) {
        return namesPool_.at(static_cast<qsizetype>(index)).value(QStringLiteral("name"));
    }
    // The result is stored even when the lookup returned the address itself, so that address is
    // not looked up again.
    const QString name = getNameFromAddress(address);
    namesPool_.append({{QStringLiteral("address"), address}, {QStringLiteral("name"), name}});
    return name;
}

QString ExportNameLookup::nameFromSMSService(const QString& address) {
    // Each missing piece (the class, the shared service, the entity, the name) yields the address
    // itself. An empty but non-null name is returned as it is.
    const auto cls =
        MessagingClassRegistry::lookUp<CKSMSServiceClass>(QStringLiteral("CKSMSService"));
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
    Connection db(messageDatabasePath());
    if (!db.get()) {
        return address;
    }
    // Only the first matching handle row is read. Its ROWID is the handle_id that the message
    // query matches.
    Statement handle(db.get(), "SELECT ROWID FROM handle WHERE id like ?");
    if (handle.get()) {
        const QByteArray text = address.toUtf8();
        sqlite3_bind_text(handle.get(), 1, text.constData(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    // No statement, no row and an error all lead to returning the address, and the guards release
    // the statement and the database.
    if (!handle.stepRow()) {
        return address;
    }
    const int handleId = sqlite3_column_int(handle.get(), 0);
    VelmoraLogger::log(QStringLiteral("HANDLE_ID:%1").arg(handleId), Severity::Dev);
    // The statement is released before the next prepare, so only one statement is open at a time.
    handle.finalize();

    Statement message(db.get(), "SELECT ROWID FROM message WHERE handle_id=?");
    if (message.get()) {
        sqlite3_bind_int(message.get(), 1, handleId);
    }
    // Only the first message row of that handle is used to build the message object.
    if (!message.stepRow()) {
        return address;
    }
    const int rowId = sqlite3_column_int(message.get(), 0);
    VelmoraLogger::log(QStringLiteral("ROWID:%1").arg(rowId), Severity::Dev);
    message.finalize();

    const auto cls =
        MessagingClassRegistry::lookUp<CKIMDBMessageClass>(QStringLiteral("CKIMDBMessage"));
    // A missing class leaves imdbMessage null, and the address is returned.
    const auto imdbMessage = cls ? cls->initWithRecordID(static_cast<qint64>(rowId)) : nullptr;
    // The database is closed before the name is read, because the name comes from the message
    // object and not from SQLite.
    db.close();
    if (!imdbMessage || imdbMessage->personName().isNull()) {
        return address;
    }
    return imdbMessage->personName();
}
