#include "platform/messaging/CKIMDBMessageClass.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SqliteDatabase.h"
#include "platform/foundation/SqliteStatement.h"
#include "platform/messaging/AddressBookMatcher.h"

#include <QFile>
#include <optional>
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
    // The prepared query on the file now at dbPath, or null when it cannot be opened.
    SqliteStatement* queryFor(const QString& dbPath) {
        const QByteArray encoded = QFile::encodeName(dbPath);
        struct stat info {};
        if (::stat(encoded.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
            close();
            return nullptr;
        }
        if (query_ && path_ == encoded && device_ == info.st_dev && inode_ == info.st_ino) {
            return &*query_;
        }
        close();
        if (!db_.open(dbPath)) {
            return nullptr;
        }
        query_.emplace(db_, QStringLiteral("SELECT handle.id,handle.country FROM message JOIN "
                                           "handle ON handle.ROWID = message.handle_id WHERE "
                                           "message.ROWID = ?"));
        if (!query_->isValid()) {
            close();
            return nullptr;
        }
        path_ = encoded;
        device_ = info.st_dev;
        inode_ = info.st_ino;
        return &*query_;
    }

private:
    void close() {
        query_.reset();
        db_.close();
        path_.clear();
    }

    QByteArray path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    SqliteDatabase db_;
    // Declared after the connection, so it is finalized before the connection closes.
    std::optional<SqliteStatement> query_;
};

// A handle's address and the region the phone recorded for it (empty when none).
struct Handle {
    QString address;
    QString region;
};

std::optional<Handle> handleOfMessage(const QString& dbPath, qint64 recordID) {
    if (dbPath.isEmpty()) {
        return std::nullopt;
    }
    thread_local OpenMessageDatabase database;
    SqliteStatement* query = database.queryFor(dbPath);
    if (!query) {
        return std::nullopt;
    }
    std::optional<Handle> handle;
    query->bindInt64(1, recordID);
    // An address that is not UTF-8 text matches no one, like a missing one.
    if (query->step()) {
        if (const std::optional<QString> address = query->text(0)) {
            handle = Handle{*address, query->text(1).value_or(QString())};
        }
    }
    query->reset();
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
