#include "platform/messaging/CKIMDBMessageClass.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/messaging/AddressBookMatcher.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// The simulator is recognised by its model name, as everywhere else in the system.
bool isSimulatorModel() {
    const QString model = Device::model();
    return model == QLatin1String("iPhone Simulator") || model == QLatin1String("iPad Simulator");
}

std::optional<QString> handleOfMessage(const QString& dbPath, qint64 recordID) {
    if (dbPath.isEmpty() || !QFileInfo(dbPath).isFile()) {
        return std::nullopt;
    }
    sqlite3* db = nullptr;
    std::optional<QString> address;
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT handle.id FROM message JOIN handle "
                               "ON handle.ROWID = message.handle_id WHERE message.ROWID = ?",
                               -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(stmt, 1, recordID);
            if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                address = QString::fromUtf8(text, sqlite3_column_bytes(stmt, 0));
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return address;
}

} // namespace

QString CKIMDBMessageClass::className() const {
    return QStringLiteral("CKIMDBMessage");
}

std::shared_ptr<CKIMDBMessage> CKIMDBMessageClass::initWithRecordID(qint64 recordID) const {
    const std::optional<QString> address = handleOfMessage(messageDatabasePath(), recordID);
    if (!address) {
        return nullptr;
    }
    const auto person = AddressBookMatcher::personInAddressBook(*address, *address);
    return std::make_shared<CKIMDBMessage>(recordID, *address,
                                           person ? person->compositeName() : QString());
}

QString CKIMDBMessageClass::messageDatabasePath() {
    if (isSimulatorModel()) {
        return Paths::pathForResource(QStringLiteral("sms6"), QStringLiteral("db"));
    }
    return Paths::resolvePhonePath(QStringLiteral("/private/var/mobile/Library/SMS/sms.db"));
}
