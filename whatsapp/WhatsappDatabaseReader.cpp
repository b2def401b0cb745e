/*
 * Reads a WhatsApp store through SqliteStatement: the chat list, a chat's key by JID, message
 * counts and messages in date order (optionally limited to a date range), the member text of a
 * chat, a media item's local path, and cached partner names. open closes any earlier database
 * first. close drops the reused name statement and the name cache before closing the database,
 * because the statement is bound to it. Message dates are shifted by a fixed offset and then read
 * by datetime with 'unixepoch', so the sum is used as Unix seconds.
 */
#include "whatsapp/WhatsappDatabaseReader.h"

#include "platform/foundation/ConsoleLog.h"
#include "platform/foundation/LoggedValue.h"
#include "platform/foundation/SqliteStatement.h"
#include "support/SqliteProblemLog.h"
#include "support/VelmoraLogger.h"

namespace {
constexpr qint64 kDay = 86400;

// Both bounds are compared with the shifted date passed through localseconds. The upper bound gets
// one day added so the whole last day is included: to = 86400 allows up to 172800.
QString rangeCondition(const WhatsappDatabaseReader::DateRange& range) {
    return QStringLiteral(" AND localseconds(ZMESSAGEDATE+978307200) >= %1 AND "
                          "localseconds(ZMESSAGEDATE+978307200) <= %2")
        .arg(range.from)
        .arg(range.to + kDay);
}

// A member's text: " name(+number)", NULL columns read as empty texts.
QString memberEntry(const SqliteStatement& statement) {
    const QString name = statement.text(0).value_or(QString());
    const QString jid = statement.text(1).value_or(QString());
    return QStringLiteral(" %1(+%2)").arg(name, WhatsappDatabaseReader::beforeAt(jid));
}
} // namespace

WhatsappDatabaseReader::WhatsappDatabaseReader() = default;

WhatsappDatabaseReader::~WhatsappDatabaseReader() {
    close();
}

bool WhatsappDatabaseReader::open(const QString& path) {
    // Closing first drops the cached names and the name statement of any store opened before.
    close();
    path_ = path;
    db_.setProblemSink(&SqliteProblemLog::log);
    return db_.open(path);
}

void WhatsappDatabaseReader::close() {
    // The statement is freed before the database it was prepared on is closed.
    nameStatement_.reset();
    names_.clear();
    db_.close();
}

QList<WhatsappDatabaseReader::Chat> WhatsappDatabaseReader::chats() {
    QList<Chat> result;
    // DISTINCT works on the pair, so one JID stored with two partner names yields two entries.
    SqliteStatement statement(db_, QStringLiteral("SELECT DISTINCT ZCONTACTJID,ZPARTNERNAME FROM "
                                                  "ZWACHATSESSION"));
    while (statement.step()) {
        // Rows without a JID are skipped; a NULL partner name becomes an empty name.
        if (statement.isNull(0)) {
            continue;
        }
        const std::optional<QString> jid = statement.text(0);
        if (!jid) {
            continue;
        }
        VelmoraLogger::log(QStringLiteral("Found"), Severity::Dev);
        VelmoraLogger::log(*jid, Severity::Dev);
        result.append(Chat{*jid, statement.text(1).value_or(QString())});
    }
    return result;
}

int WhatsappDatabaseReader::chatKey(const QString& jid) {
    SqliteStatement statement(
        db_, QStringLiteral("SELECT Z_PK FROM ZWACHATSESSION WHERE ZCONTACTJID LIKE ? LIMIT 1"));
    statement.bindText(1, jid);
    return statement.step() ? statement.integer(0) : 0;
}

qint64 WhatsappDatabaseReader::countMessages(int chatKey, const DateRange& range) {
    QString sql = QStringLiteral("SELECT count(*) FROM ZWAMESSAGE WHERE ZCHATSESSION=?");
    if (range.on) {
        sql += rangeCondition(range) + QStringLiteral(" order by ZMESSAGEDATE asc");
        VelmoraLogger::log(QStringLiteral("Date selector is on"), Severity::Dev);
    }
    SqliteStatement statement(db_, sql);
    statement.bindInt(1, chatKey);
    const bool row = statement.step();
    if (db_.lastResultCode() != SqliteDatabase::kResultDone) {
        VelmoraLogger::log(QString::number(db_.lastResultCode()), Severity::Dev);
    }
    return row ? qint64(statement.integer(0)) : 0;
}

bool WhatsappDatabaseReader::readMessages(int chatKey, const DateRange& range,
                                          const std::function<void(const Message&)>& onMessage) {
    QString sql = QStringLiteral(
        "SELECT ZTEXT,datetime(localseconds(ZMESSAGEDATE+978307200),"
        "'unixepoch'),ZFROMJID,ZMESSAGEDATE+978307200,ZISFROMME,ZMEDIAITEM,ZPUSHNAME,"
        "ZGROUPMEMBER FROM ZWAMESSAGE WHERE ZCHATSESSION=?");
    if (range.on) {
        sql += rangeCondition(range);
        VelmoraLogger::log(QStringLiteral("Date selector is on"), Severity::Dev);
    } else {
        VelmoraLogger::log(QStringLiteral("Date selector is off"), Severity::Dev);
    }
    sql += QStringLiteral(" order by ZMESSAGEDATE asc");
    SqliteStatement statement(db_, sql);
    if (!statement.isValid()) {
        return false;
    }
    statement.bindInt(1, chatKey);
    while (statement.step()) {
        Message message;
        // ZISFROMME 1 gives flag "3" (sent). Any other value, NULL included, gives "2" (received).
        // These are the flags WhatsappBlockStyler styles.
        message.flag = statement.integer(4) == 1 ? QStringLiteral("3") : QStringLiteral("2");
        const bool received = message.flag == QLatin1String("2");
        // A message without a date is dropped, and so is a received message without a sender JID.
        // Sent messages may lack a sender.
        if (statement.isNull(1) || (received && statement.isNull(2))) {
            continue;
        }
        const std::optional<QString> text =
            statement.isNull(0) ? std::optional<QString>(QStringLiteral(" ")) : statement.text(0);
        const std::optional<QString> date = statement.text(1);
        const std::optional<QString> sender = statement.text(2);
        if (!text || !date || (received && !sender)) {
            continue;
        }
        message.text = *text;
        message.date = *date;
        // Only a sent message can reach this line without a sender, and it is labelled "Me".
        message.sender = sender.value_or(QStringLiteral("Me"));
        message.mediaKey = statement.text(5).value_or(QString());
        message.pushName = statement.text(6);
        onMessage(message);
    }
    // The method returns false only when the query cannot be prepared. A chat with no messages
    // still returns true.
    return true;
}

// Group chats list every member. For a chat with no member rows, the chat's own partner name and
// JID are used instead. An unknown key gives an empty text.
QString WhatsappDatabaseReader::memberText(int chatKey) {
    QString text;
    SqliteStatement members(
        db_,
        QStringLiteral("SELECT ZCONTACTNAME,ZMEMBERJID FROM ZWAGROUPMEMBER WHERE ZCHATSESSION=?"));
    members.bindInt(1, chatKey);
    bool any = false;
    while (members.step()) {
        text += memberEntry(members);
        any = true;
    }
    if (any) {
        return text;
    }
    SqliteStatement partner(
        db_, QStringLiteral("SELECT ZPARTNERNAME,ZCONTACTJID FROM ZWACHATSESSION WHERE Z_PK=?"));
    partner.bindInt(1, chatKey);
    if (partner.step()) {
        text += memberEntry(partner);
    }
    return text;
}

std::optional<QString> WhatsappDatabaseReader::mediaLocalPath(const QString& mediaKey) {
    SqliteStatement statement(
        db_, QStringLiteral("SELECT ZMEDIALOCALPATH from zwamediaitem where Z_PK=?"));
    statement.bindText(1, mediaKey);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.text(0);
}

QString WhatsappDatabaseReader::partnerName(const QString& jid) {
    // Every answer is cached per JID, including a miss that falls back to the JID itself, so each
    // JID is queried at most once while the store is open.
    const auto known = names_.constFind(jid);
    if (known != names_.cend()) {
        return *known;
    }
    QString result = jid;
    // With no open store, the JID is returned and not cached.
    if (!db_.isOpen()) {
        return result;
    }
    ConsoleLog::write(QStringLiteral("Looking wap db for %1").arg(LoggedValue::shortened(jid)));
    // The statement is prepared once, then reset before binding and again after use, so it holds
    // no open read between calls.
    if (!nameStatement_) {
        nameStatement_ = std::make_unique<SqliteStatement>(
            db_,
            QStringLiteral("SELECT ZPARTNERNAME FROM ZWACHATSESSION WHERE ZCONTACTJID LIKE ?"));
    }
    nameStatement_->reset();
    nameStatement_->bindText(1, jid);
    if (nameStatement_->step()) {
        if (const auto name = nameStatement_->text(0)) {
            result = *name;
        }
    } else if (db_.lastResultCode() != SqliteDatabase::kResultDone) {
        ConsoleLog::write(QStringLiteral("SQLITE ERR %1").arg(db_.lastResultCode()));
    }
    ConsoleLog::write(QStringLiteral("Found %1").arg(LoggedValue::shortened(result)));
    nameStatement_->reset();
    names_.insert(jid, result);
    return result;
}

QString WhatsappDatabaseReader::beforeAt(const QString& jid) {
    const qsizetype at = jid.indexOf(u'@');
    return at < 0 ? jid : jid.left(at);
}
