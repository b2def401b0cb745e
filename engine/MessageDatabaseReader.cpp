#include "engine/MessageDatabaseReader.h"

#include "engine/AttachmentListDecoder.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/LoggedValue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SqliteStatement.h"
#include "platform/foundation/SqliteStatementCache.h"
#include "support/SqliteProblemLog.h"
#include "support/VelmoraLogger.h"

#include <QDir>
#include <QFileInfo>
#include <exception>
#include <initializer_list>

namespace {

constexpr int kSqliteRow = 100;
constexpr int kSqliteDone = 101;
constexpr qint64 kOneDay = 86400;

const QString kSmsReceived = QStringLiteral("2");
const QString kSmsSent = QStringLiteral("3");
const QString kIMessageReceived = QStringLiteral("12289");
const QString kIMessageSent = QStringLiteral("36869");

// Counting statements.
const char* const kCountOld = "SELECT count(*) FROM message WHERE message.group_id=?";
const char* const kCountOldRange =
    "SELECT count(*) FROM message WHERE localseconds(message.date) >= %d "
    "AND localseconds(message.date) <= %d AND message.group_id = ?";
const char* const kCountHandle = "SELECT count(*) FROM message WHERE message.handle_id=?";
const char* const kCountHandleRange =
    "SELECT count(*) FROM message WHERE handle_id=? AND "
    "localseconds(date+978307200) >= %d AND localseconds(date+978307200) <= %d";
const char* const kCountMadrid = "SELECT count(*) FROM message WHERE madrid_handle=?";
const char* const kCountMadridRange =
    "SELECT count(*) FROM message WHERE madrid_handle=? AND "
    "localseconds(date+978307200) >= %d AND localseconds(date+978307200) <= %d";
const char* const kCountIMessage = "SELECT count(*) FROM message WHERE handle_id=?";

// Message statements. The SMS ones end in their first identifier test, to which the tests of
// further identifiers are appended.
// A sent MMS leaves address NULL: its recipient is the member of the row's group.
const char* const kSmsOldHead =
    "SELECT text,datetime(localseconds(date),'unixepoch'),ifnull(address,(SELECT "
    "group_member.address FROM group_member WHERE group_member.group_id=message.group_id AND "
    "group_member.address IS NOT NULL ORDER BY group_member.ROWID LIMIT 1)),flags,date,rowid,"
    "subject FROM message WHERE ";
const char* const kSmsOldRange = "localseconds(date) >= %d AND localseconds(date) <= %d AND ";
const char* const kSmsOldTest = "message.group_id = ?";
const char* const kSmsOldMore = " OR group_id = ?";
const char* const kSmsHandleHead =
    "SELECT "
    "text,datetime(localseconds(date+978307200),'unixepoch'),is_read,is_sent,date+978307200,rowid,"
    "subject,is_from_me FROM message WHERE ";
const char* const kSmsHandleRange =
    "localseconds(date+978307200) >= %d AND localseconds(date+978307200) <= %d AND ";
const char* const kSmsHandleTest = "message.handle_id = ?";
const char* const kSmsHandleMore = " OR handle_id = ?";
const char* const kSmsOrder = " ORDER BY date ASC";

const char* const kMadridMessages =
    "SELECT text,datetime(localseconds(date+978307200),'unixepoch'),madrid_handle,madrid_flags,"
    "date+978307200,madrid_attachmentInfo FROM message WHERE madrid_handle=? order by date asc";
const char* const kMadridMessagesRange =
    "SELECT text,datetime(localseconds(date+978307200),'unixepoch'),madrid_handle,madrid_flags,"
    "date+978307200,madrid_attachmentInfo FROM message WHERE madrid_handle=? AND "
    "localseconds(date+978307200) >= %d AND localseconds(date+978307200) <= %d order by date asc";
const char* const kIMessageMessages =
    "SELECT "
    "text,datetime(localseconds(date+978307200),'unixepoch'),is_read,is_sent,date+978307200,rowid,"
    "is_from_me FROM message WHERE handle_id=? order by date asc";
const char* const kIMessageMessagesRange =
    "SELECT "
    "text,datetime(localseconds(date+978307200),'unixepoch'),is_read,is_sent,date+978307200,rowid,"
    "is_from_me FROM message WHERE handle_id=? AND localseconds(date+978307200) >= %d AND "
    "localseconds(date+978307200) <= %d "
    "order by date asc";

// Address statements. The handle's row id is an identifier from the conversation list, so it is
// bound rather than written into the statement.
const char* const kAddressStreaming = "SELECT id from handle WHERE ROWID=?";
const char* const kAddressMixed = "SELECT id from handle WHERE rowid = ?";

const char* const kMmsParts =
    "SELECT DISTINCT content_type,part_id,data,group_id from msg_pieces join message on "
    "msg_pieces.message_id=message.rowid where message_id = ?";
const char* const kAttachments =
    "select filename,mime_type from message_attachment_join JOIN attachment ON "
    "attachment.ROWID=message_attachment_join.attachment_id WHERE "
    "message_attachment_join.message_id=?";
const char* const kAttachmentIds = "SELECT attachment_id FROM message_attachment_join WHERE "
                                   "message_id=?";
const char* const kOneAttachment = "SELECT filename,mime_type FROM attachment where rowid=?";
const char* const kMadridFiles = "SELECT filename from madrid_attachment where attachment_guid=?";

// Fills each "%d" of a statement, in order, with the numbers we computed ourselves.
QString fill(const char* statement, std::initializer_list<qint64> values) {
    QString sql = QString::fromLatin1(statement);
    qsizetype from = 0;
    for (const qint64 value : values) {
        const qsizetype at = sql.indexOf(QStringLiteral("%d"), from);
        if (at < 0) {
            break;
        }
        const QString number = QString::number(value);
        sql.replace(at, 2, number);
        from = at + number.size();
    }
    return sql;
}

QString sql(const char* statement) {
    return QString::fromLatin1(statement);
}

// Resets a reused statement when its use ends, so it holds no read transaction open and starts
// its next use unbound.
class ResetAtEnd {
public:
    explicit ResetAtEnd(SqliteStatement& statement) : statement_(statement) {}
    ~ResetAtEnd() { statement_.reset(); }
    ResetAtEnd(const ResetAtEnd&) = delete;
    ResetAtEnd& operator=(const ResetAtEnd&) = delete;

private:
    SqliteStatement& statement_;
};

// A value as a log line quotes it.
QString orNull(const QString& value) {
    return value.isNull() ? QStringLiteral("(null)") : LoggedValue::shortened(value);
}

// Addresses reach the log only in part.
QString logAddress(const QString& address) {
    return LoggedValue::shortened((address.isNull() ? QStringLiteral("(null)") : address)
                                      .left(static_cast<qsizetype>(address.size() * 3 / 4)));
}

void logDev(const QString& line) {
    VelmoraLogger::log(line, Severity::Dev);
}

MessageDatabaseReader::Layout layoutFor(QChar generation, bool iMessage) {
    if (generation == u'4') {
        return iMessage ? MessageDatabaseReader::Layout::None
                        : MessageDatabaseReader::Layout::OldSchema;
    }
    if (generation == u'5') {
        return MessageDatabaseReader::Layout::OldSchema;
    }
    if (generation == u'6' || generation == u'7' || generation == u'8') {
        return MessageDatabaseReader::Layout::HandleSchema;
    }
    return MessageDatabaseReader::Layout::None;
}

QChar systemGeneration() {
    const QString version = Device::systemVersion();
    return version.isEmpty() ? QChar() : version.at(0);
}

// Columns 0, 1 and 4 (text, date, simple date) of every message statement. A row whose date
// texts are missing or not UTF-8 is skipped; a missing text reads as empty where SMS allow it.
struct RowTexts {
    QString text;
    QString date;
    QString simpledate;
};

std::optional<RowTexts> rowTexts(const SqliteStatement& st, bool missingTextIsEmpty,
                                 bool countOnly) {
    if (countOnly) {
        // The same tests, without making texts nobody reads.
        const bool text = (missingTextIsEmpty && st.isNull(0)) || st.hasText(0);
        const std::optional<QString> simpledate = st.text(4);
        if (!text || !st.hasText(1) || !simpledate) {
            return std::nullopt;
        }
        return RowTexts{QString(), QString(), *simpledate};
    }
    const std::optional<QString> text = missingTextIsEmpty && st.isNull(0)
                                            ? std::optional<QString>(QStringLiteral(""))
                                            : st.text(0);
    const std::optional<QString> date = st.text(1);
    const std::optional<QString> simpledate = st.text(4);
    if (!text || !date || !simpledate) {
        return std::nullopt;
    }
    return RowTexts{*text, *date, *simpledate};
}

} // namespace

QMap<QString, QString> MessageDatabaseReader::MessageRow::messageRecord(const QString& name) const {
    QMap<QString, QString> record;
    record.insert(QStringLiteral("message"), text);
    record.insert(QStringLiteral("date"), date);
    record.insert(QStringLiteral("address"), address);
    record.insert(QStringLiteral("name"), name);
    record.insert(QStringLiteral("simpledate"), simpledate);
    record.insert(QStringLiteral("flag"), flag);
    if (service == Service::Sms) {
        if (mms) {
            record.insert(QStringLiteral("mms"), QStringLiteral("1"));
        }
        if (!subject.isNull()) {
            record.insert(QStringLiteral("subject"), subject);
        }
        record.insert(QStringLiteral("rowid"), QString::number(rowid));
    }
    return record;
}

QMap<QString, QString>
MessageDatabaseReader::MessageRow::pictureRecord(const QMap<QString, QString>& messageRecord,
                                                 const QString& attachmentPath) const {
    QMap<QString, QString> record;
    if (service == Service::Sms) {
        record = messageRecord;
    } else {
        for (const char* key : {"date", "address", "name", "simpledate", "flag"}) {
            const QString k = QString::fromLatin1(key);
            record.insert(k, messageRecord.value(k));
        }
    }
    record.insert(QStringLiteral("message"), QStringLiteral(""));
    record.insert(QStringLiteral("attachment"), attachmentPath);
    return record;
}

MessageDatabaseReader::Conversation::Conversation() = default;

MessageDatabaseReader::Conversation::~Conversation() {
    releaseStatement();
}

void MessageDatabaseReader::Conversation::releaseStatement() {
    if (const auto cache = statements.lock()) {
        cache->give(sql, std::move(statement));
    }
    statement.reset();
}

MessageDatabaseReader::MessageDatabaseReader() = default;

MessageDatabaseReader::~MessageDatabaseReader() = default;

QString MessageDatabaseReader::databasePath() {
    if (VelmoraLogger::isSimulator()) {
        return Paths::pathForResource(QStringLiteral("sms6"), QStringLiteral("db"));
    }
    return Paths::resolvePhonePath(QStringLiteral("/private/var/mobile/Library/SMS/sms.db"));
}

MessageDatabaseReader::Layout MessageDatabaseReader::smsLayout() {
    return layoutFor(systemGeneration(), false);
}

MessageDatabaseReader::Layout MessageDatabaseReader::iMessageLayout() {
    return layoutFor(systemGeneration(), true);
}

bool MessageDatabaseReader::open(const QString& path) {
    close();
    db_.setProblemSink(&SqliteProblemLog::log);
    if (!db_.open(path)) {
        return false;
    }
    statements_ = std::make_shared<SqliteStatementCache>(db_);
    return true;
}

void MessageDatabaseReader::close() {
    statements_.reset();
    for (auto* slot :
         {&attachments_, &attachmentIds_, &oneAttachment_, &mmsParts_, &madridFiles_}) {
        slot->reset();
    }
    db_.close();
}

// A statement that did not prepare is prepared again at its next use, as it was before there
// were slots, so its failure is reported each time.
SqliteStatement& MessageDatabaseReader::rowStatement(std::unique_ptr<SqliteStatement>& slot,
                                                     const char* text) {
    if (!slot || !slot->isValid()) {
        slot = std::make_unique<SqliteStatement>(db_, sql(text));
    }
    return *slot;
}

void MessageDatabaseReader::prepareFor(Conversation& conversation, const QString& sql) {
    conversation.sql = sql;
    conversation.statements = statements_;
    conversation.statement =
        statements_ ? statements_->take(sql) : std::make_unique<SqliteStatement>();
}

QString MessageDatabaseReader::dateSelectorLine() const {
    return options_.dateSelector ? QStringLiteral("Date selector is on")
                                 : QStringLiteral("Date selector is off");
}

QString MessageDatabaseReader::attachmentPath(const QString& filename) {
    QString path = filename;
    return path.replace(u'~', QStringLiteral("/var/mobile"));
}

QString MessageDatabaseReader::mmsPartsFolder(int partGroupId, int rowid) {
    return QStringLiteral("/var/mobile/Library/SMS/Parts/%1/%2")
        .arg(QString::number(static_cast<quint32>(partGroupId), 16))
        .arg(rowid % 16, 2, 10, QLatin1Char('0'));
}

MessageDatabaseReader::Picture MessageDatabaseReader::pictureAt(const QString& phonePath) {
    return Picture{phonePath, Paths::resolvePhonePath(phonePath)};
}

int MessageDatabaseReader::countMessages(const QList<QStringList>& gids,
                                         const QList<QStringList>& guids) {
    int total = 0;
    try {
        const qint64 from = options_.fromDate;
        const qint64 to = options_.toDate + kOneDay;
        auto countOne = [&](const QString& statement, const QString& identifier,
                            const QString& errorLine) {
            const SqliteStatementCache::Lease st(statements_.get(), statement);
            st->bindText(1, identifier);
            if (st->step()) {
                total += st->integer(0);
            }
            logDev(QStringLiteral("ADDED %1 messages to count").arg(total));
            // A count statement stops on its one row; only other codes are failures.
            const int code = db_.lastResultCode();
            if (code != kSqliteDone && code != kSqliteRow) {
                VelmoraLogger::log(errorLine.arg(code), Severity::Severe);
            }
        };
        for (const QStringList& entry : gids) {
            for (const QString& identifier : entry) {
                QString statement;
                switch (smsLayout()) {
                case Layout::OldSchema:
                    statement =
                        options_.dateSelector ? fill(kCountOldRange, {from, to}) : sql(kCountOld);
                    break;
                case Layout::HandleSchema:
                    statement = options_.dateSelector ? fill(kCountHandleRange, {from, to})
                                                      : sql(kCountHandle);
                    break;
                case Layout::None:
                    continue;
                }
                countOne(statement, identifier, QStringLiteral("COUNTER ERROR %1"));
            }
        }
        for (const QStringList& entry : guids) {
            for (const QString& identifier : entry) {
                QString statement;
                switch (iMessageLayout()) {
                case Layout::OldSchema:
                    statement = options_.dateSelector ? fill(kCountMadridRange, {from, to})
                                                      : sql(kCountMadrid);
                    break;
                case Layout::HandleSchema:
                    statement = options_.dateSelector ? fill(kCountHandleRange, {from, to})
                                                      : sql(kCountIMessage);
                    break;
                case Layout::None:
                    continue;
                }
                countOne(statement, identifier, QStringLiteral("COUNTER ERROR 2 %1"));
            }
        }
    } catch (const std::exception& e) {
        VelmoraLogger::log(QString::fromLocal8Bit(e.what()), Severity::Critical);
    }
    logDev(QStringLiteral("WE SHOULD EXTRACT %1 MESSAGES").arg(total));
    return total;
}

void MessageDatabaseReader::readSmsConversations(const QList<QStringList>& gids,
                                                 const RowHandler& onRow) {
    for (const QStringList& entry : gids) {
        if (stopRequested()) {
            return;
        }
        readSmsConversation(entry, onRow);
    }
}

void MessageDatabaseReader::readIMessageConversations(const QList<QStringList>& guids,
                                                      const RowHandler& onRow) {
    const Layout layout = iMessageLayout();
    if (layout == Layout::None) {
        return;
    }
    const bool streaming = options_.run == Run::Streaming;
    if (streaming && layout == Layout::OldSchema) {
        logDev(QStringLiteral("IOS 5 IMESSAG"));
    }
    if (streaming && layout == Layout::HandleSchema) {
        logDev(QStringLiteral("IMESSAGE STEP 1"));
        if (!guids.isEmpty()) {
            logDev(QStringLiteral("IMESSAGE STEP 2"));
        }
    }
    for (const QStringList& entry : guids) {
        if (stopRequested()) {
            return;
        }
        readIMessageConversation(entry, onRow);
    }
    if (!streaming || layout == Layout::HandleSchema) {
        VelmoraLogger::log(QStringLiteral("iMessage export end"), Severity::Info);
    }
}

void MessageDatabaseReader::readSmsConversation(const QStringList& entry, const RowHandler& onRow) {
    readConversation(Service::Sms, entry, onRow);
}

void MessageDatabaseReader::readIMessageConversation(const QStringList& entry,
                                                     const RowHandler& onRow) {
    readConversation(Service::IMessage, entry, onRow);
}

void MessageDatabaseReader::readConversation(Service service, const QStringList& entry,
                                             const RowHandler& onRow) {
    const std::unique_ptr<Conversation> conversation = openConversation(service, entry);
    if (!conversation) {
        return;
    }
    while (!stopRequested()) {
        std::optional<MessageRow> row = nextRow(*conversation);
        if (!row) {
            break;
        }
        onRow(*row);
    }
    finishConversation(*conversation);
}

namespace {

// An SMS conversation's statement covers all its identifiers; with the date range on, the
// identifier tests are bracketed so that the range applies to each of them.
QString smsStatement(const char* head, const char* range, const char* test, const char* more,
                     bool dateSelector, qint64 from, qint64 to, qsizetype count) {
    QString statement = sql(head);
    const bool bracket = dateSelector && count > 1;
    if (dateSelector) {
        statement += fill(range, {from, to});
    }
    if (bracket) {
        statement += u'(';
    }
    statement += sql(test);
    for (qsizetype i = 1; i < count; ++i) {
        statement += sql(more);
    }
    if (bracket) {
        statement += u')';
    }
    return statement + sql(kSmsOrder);
}

// A counting pass only tests the date text for NULL. Turning a date into local time is the
// costly part of a row; SQLite's date functions cover years 0 to 9999, so a date more than a day
// inside that range has a text whatever the time-zone offset, and only other dates are turned.
QString withDateTextTestOnly(QString statement) {
    static const QString dateText =
        QStringLiteral("datetime(localseconds(date+978307200),'unixepoch')");
    static const QString test =
        QStringLiteral(
            "CASE WHEN date+978307200 BETWEEN -210000000000 AND 253000000000 THEN '' ELSE %1 END")
            .arg(dateText);
    const qsizetype at = statement.indexOf(dateText);
    if (at >= 0) {
        statement.replace(at, dateText.size(), test);
    }
    return statement;
}

} // namespace

std::unique_ptr<MessageDatabaseReader::Conversation>
MessageDatabaseReader::openConversation(Service service, const QStringList& entry, bool countOnly) {
    const Layout layout = service == Service::Sms ? smsLayout() : iMessageLayout();
    if (layout == Layout::None) {
        return nullptr;
    }
    auto conversation = std::make_unique<Conversation>();
    conversation->service = service;
    conversation->layout = layout;
    conversation->countOnly = countOnly;
    bool opened = false;
    if (service == Service::Sms) {
        opened = layout == Layout::OldSchema ? openOldSchemaSms(*conversation, entry)
                                             : openHandleSchemaSms(*conversation, entry);
    } else {
        opened = layout == Layout::OldSchema ? openGeneration5IMessage(*conversation, entry)
                                             : openHandleSchemaIMessage(*conversation, entry);
    }
    if (!opened) {
        return nullptr;
    }
    return conversation;
}

void MessageDatabaseReader::finishConversation(Conversation& conversation) {
    const bool streaming = options_.run == Run::Streaming;
    const bool handleSchema = conversation.layout == Layout::HandleSchema;
    if (conversation.service == Service::Sms) {
        if (streaming && handleSchema) {
            logDev(QStringLiteral("SQL STATUS AFTER SMS %1").arg(db_.lastResultCode()));
        }
        conversation.releaseStatement();
        VelmoraLogger::log(QStringLiteral("End of SMS extraction"), Severity::Info);
        return;
    }
    if (streaming && handleSchema) {
        logDev(QStringLiteral("Imessage SQL STATUS %1").arg(db_.lastResultCode()));
    }
    conversation.releaseStatement();
}

std::optional<MessageDatabaseReader::MessageRow>
MessageDatabaseReader::nextRow(Conversation& conversation) {
    SqliteStatement* st = conversation.statement.get();
    while (st && st->step()) {
        std::optional<MessageRow> row;
        if (conversation.layout == Layout::HandleSchema) {
            row = handleSchemaRow(*st, conversation);
        } else if (conversation.service == Service::Sms) {
            row = oldSchemaSmsRow(*st);
        } else {
            row = generation5IMessageRow(*st);
        }
        if (!row) {
            continue;
        }
        row->firstInConversation = conversation.first;
        conversation.first = false;
        return row;
    }
    return std::nullopt;
}

bool MessageDatabaseReader::openOldSchemaSms(Conversation& conversation, const QStringList& entry) {
    const QString statement =
        smsStatement(kSmsOldHead, kSmsOldRange, kSmsOldTest, kSmsOldMore, options_.dateSelector,
                     options_.fromDate, options_.toDate + kOneDay, entry.size());
    logDev(dateSelectorLine());
    VelmoraLogger::log(QStringLiteral("Loading messages for gid:%1").arg(orNull(entry.value(0))),
                       Severity::Info);
    prepareFor(conversation, statement);
    for (int i = 0; i < entry.size(); ++i) {
        conversation.statement->bindText(i + 1, entry.at(i));
    }
    VelmoraLogger::log(QStringLiteral("Extracting SMS"), Severity::Info);
    return true;
}

std::optional<MessageDatabaseReader::MessageRow>
MessageDatabaseReader::oldSchemaSmsRow(SqliteStatement& st) {
    const std::optional<RowTexts> texts = rowTexts(st, true, false);
    const std::optional<QString> address = st.text(2);
    if (!texts || !address) {
        return std::nullopt;
    }
    MessageRow row;
    row.service = Service::Sms;
    row.layout = Layout::OldSchema;
    row.text = texts->text;
    row.date = texts->date;
    row.address = *address;
    row.simpledate = texts->simpledate;
    row.flag = QString::number(st.integer(3));
    row.rowid = st.integer(5);
    if (!st.isNull(6)) {
        row.mms = true;
        row.subject = st.text(6).value_or(QString());
    }
    readMmsParts(row);
    return row;
}

void MessageDatabaseReader::readMmsParts(MessageRow& row) {
    SqliteStatement& parts = rowStatement(mmsParts_, kMmsParts);
    const ResetAtEnd done(parts);
    parts.bindInt(1, row.rowid);
    row.partGroupId = -1;
    while (parts.step()) {
        if (options_.run == Run::Streaming) {
            logDev(QStringLiteral("Found MMS"));
        }
        row.partGroupId = parts.integer(3);
        row.mms = true;
        const std::optional<QString> contentType = parts.text(0);
        if (!contentType || !contentType->startsWith(QStringLiteral("text"))) {
            continue;
        }
        const std::optional<QString> partText = SqliteStatement::decodeUtf8(parts.blob(2));
        if (partText) {
            row.text = QStringLiteral("%1\n\n%2").arg(row.text, *partText);
        } else {
            logDev(QStringLiteral("NIL TEXT"));
        }
    }
}

QString MessageDatabaseReader::addressForHandle(const QString& statement,
                                                const QString& identifier) {
    const SqliteStatementCache::Lease st(statements_.get(), statement);
    st->bindText(1, identifier);
    if (!st->step()) {
        return {};
    }
    return st->text(0).value_or(QString());
}

// The columns of both handle-schema message statements: text, date, is_read, is_sent,
// simple date, ROWID, (SMS only) subject, and is_from_me.
std::optional<MessageDatabaseReader::MessageRow>
MessageDatabaseReader::handleSchemaRow(SqliteStatement& st, Conversation& conversation) {
    const bool sms = conversation.service == Service::Sms;
    const std::optional<RowTexts> texts = rowTexts(st, sms, conversation.countOnly);
    if (!texts || conversation.address.isNull()) {
        return std::nullopt;
    }
    MessageRow row;
    row.service = conversation.service;
    row.layout = Layout::HandleSchema;
    row.text = texts->text;
    row.date = texts->date;
    row.address = conversation.address;
    row.simpledate = texts->simpledate;
    // A row with neither mark (an unread received message, a sent one that failed) is decided
    // by its own is_from_me, never by the row before it.
    bool sent = st.integer(sms ? 7 : 6) == 1;
    if (st.integer(3) == 1) {
        sent = true;
    } else if (st.integer(2) == 1) {
        sent = false;
    }
    row.flag = sms ? (sent ? kSmsSent : kSmsReceived) : (sent ? kIMessageSent : kIMessageReceived);
    row.rowid = st.integer(5);
    if (sms && !st.isNull(6)) {
        row.mms = true;
        row.subject = conversation.countOnly ? QStringLiteral("") : st.text(6).value_or(QString());
    }
    return row;
}

bool MessageDatabaseReader::openHandleSchemaSms(Conversation& conversation,
                                                const QStringList& entry) {
    const bool streaming = options_.run == Run::Streaming;
    const QString statement = smsStatement(kSmsHandleHead, kSmsHandleRange, kSmsHandleTest,
                                           kSmsHandleMore, options_.dateSelector, options_.fromDate,
                                           options_.toDate + kOneDay, entry.size());
    logDev(dateSelectorLine());
    if (!streaming) {
        conversation.address = addressForHandle(sql(kAddressMixed), entry.value(0));
    }
    VelmoraLogger::log(QStringLiteral("Loading messages for gid:%1").arg(orNull(entry.value(0))),
                       Severity::Info);
    if (streaming) {
        logDev(statement);
    }
    prepareFor(conversation, conversation.countOnly ? withDateTextTestOnly(statement) : statement);
    for (int i = 0; i < entry.size(); ++i) {
        if (streaming) {
            logDev(QStringLiteral("Binding GID %1").arg(entry.at(i)));
        }
        conversation.statement->bindText(i + 1, entry.at(i));
    }
    VelmoraLogger::log(QStringLiteral("Extracting SMS"), Severity::Info);
    if (streaming) {
        conversation.address = addressForHandle(sql(kAddressStreaming), entry.value(0));
    }
    return true;
}

bool MessageDatabaseReader::openGeneration5IMessage(Conversation& conversation,
                                                    const QStringList& entry) {
    const QString identifier = entry.value(0);
    VelmoraLogger::log(QStringLiteral("Loading messages for GUID:%1").arg(orNull(identifier)),
                       Severity::Info);
    const QString statement =
        options_.dateSelector
            ? fill(kMadridMessagesRange, {options_.fromDate, options_.toDate + kOneDay})
            : sql(kMadridMessages);
    logDev(dateSelectorLine());
    prepareFor(conversation, statement);
    if (!conversation.statement->isValid()) {
        return false;
    }
    conversation.statement->bindText(1, identifier);
    return true;
}

std::optional<MessageDatabaseReader::MessageRow>
MessageDatabaseReader::generation5IMessageRow(SqliteStatement& st) {
    const std::optional<RowTexts> texts = rowTexts(st, false, false);
    const std::optional<QString> address = st.text(2);
    if (!texts || !address) {
        return std::nullopt;
    }
    MessageRow row;
    row.service = Service::IMessage;
    row.layout = Layout::OldSchema;
    row.text = texts->text;
    row.date = texts->date;
    row.address = *address;
    row.simpledate = texts->simpledate;
    row.flag = QString::number(st.integer(3));
    row.attachmentInfo = st.blob(5);
    return row;
}

bool MessageDatabaseReader::openHandleSchemaIMessage(Conversation& conversation,
                                                     const QStringList& entry) {
    const bool streaming = options_.run == Run::Streaming;
    const QString identifier = entry.value(0);
    if (streaming) {
        logDev(QStringLiteral("IMESSAGE STEP 3"));
        logDev(QStringLiteral("Loading messages for GUID:%1").arg(orNull(identifier)));
    } else {
        VelmoraLogger::log(
            QStringLiteral("OS 6 loading messages for GUID:%1").arg(orNull(identifier)),
            Severity::Info);
    }
    if (!streaming) {
        conversation.address = addressForHandle(sql(kAddressStreaming), identifier);
        logDev(QStringLiteral("OLD EXTRACTOR ADDRESS %1").arg(logAddress(conversation.address)));
    }
    const QString statement =
        options_.dateSelector
            ? fill(kIMessageMessagesRange, {options_.fromDate, options_.toDate + kOneDay})
            : sql(kIMessageMessages);
    logDev(dateSelectorLine());
    prepareFor(conversation, conversation.countOnly ? withDateTextTestOnly(statement) : statement);
    if (!conversation.statement->isValid()) {
        return false;
    }
    conversation.statement->bindText(1, identifier);
    if (streaming) {
        conversation.address = addressForHandle(sql(kAddressStreaming), identifier);
    }
    return true;
}

QList<MessageDatabaseReader::Picture> MessageDatabaseReader::pictures(const MessageRow& row) {
    if (row.service == Service::IMessage && row.layout == Layout::OldSchema) {
        return generation5Pictures(row);
    }
    if (!options_.exportImages) {
        return {};
    }
    if (row.layout == Layout::OldSchema) {
        return row.mms ? mmsPictures(row) : QList<Picture>();
    }
    if (row.layout == Layout::HandleSchema) {
        // The mixed run looks for an SMS row's pictures only when it has a subject.
        if (row.service == Service::Sms && options_.run == Run::Mixed && row.subject.isNull()) {
            return {};
        }
        return handleSchemaPictures(row);
    }
    return {};
}

QList<QMap<QString, QString>> MessageDatabaseReader::records(const MessageRow& row,
                                                             const QString& name) {
    const QMap<QString, QString> message = row.messageRecord(name);
    QList<QMap<QString, QString>> out;
    if (row.service == Service::Sms) {
        out.append(message);
    }
    for (const Picture& picture : pictures(row)) {
        out.append(row.pictureRecord(message, picture.localPath));
    }
    if (row.service == Service::IMessage) {
        out.append(message);
    }
    return out;
}

QList<MessageDatabaseReader::Picture> MessageDatabaseReader::mmsPictures(const MessageRow& row) {
    if (options_.run == Run::Streaming) {
        logDev(QStringLiteral("IT's MMS!"));
    }
    const QString folder = mmsPartsFolder(row.partGroupId, row.rowid);
    const QString localFolder = Paths::resolvePhonePath(folder);
    const QFileInfo info(localFolder);
    if (localFolder.isEmpty() || !info.isDir() || !info.isReadable()) {
        logDev(QStringLiteral("NO FILES IN PATH"));
        return {};
    }
    const QString prefix = QString::number(row.rowid);
    QList<Picture> found;
    const QStringList names =
        QDir(localFolder)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDir::Name);
    for (const QString& name : names) {
        if (name.startsWith(prefix) && name.endsWith(QStringLiteral("jpg"))) {
            found.append(pictureAt(QStringLiteral("%1/%2").arg(folder, name)));
        }
    }
    return found;
}

QList<MessageDatabaseReader::Picture>
MessageDatabaseReader::handleSchemaPictures(const MessageRow& row) {
    const bool streaming = options_.run == Run::Streaming;
    QList<std::pair<QString, QString>> listed; // file name, MIME type
    if (row.service == Service::Sms && !streaming) {
        SqliteStatement& ids = rowStatement(attachmentIds_, kAttachmentIds);
        const ResetAtEnd idsDone(ids);
        ids.bindInt(1, row.rowid);
        while (ids.step()) {
            SqliteStatement& one = rowStatement(oneAttachment_, kOneAttachment);
            const ResetAtEnd oneDone(one);
            one.bindInt(1, ids.integer(0));
            while (one.step()) {
                const std::optional<QString> filename = one.text(0);
                const std::optional<QString> mime = one.text(1);
                if (filename && mime) {
                    listed.append({*filename, *mime});
                }
            }
        }
    } else {
        if (!attachments_) {
            attachments_ = std::make_unique<SqliteStatement>(db_, sql(kAttachments));
        }
        SqliteStatement& st = *attachments_;
        const ResetAtEnd done(st);
        st.bindInt(1, row.rowid);
        while (st.step()) {
            const std::optional<QString> filename = st.text(0);
            const std::optional<QString> mime = st.text(1);
            if (!filename || !mime) {
                continue;
            }
            listed.append({*filename, *mime});
        }
    }
    const bool logListing = streaming && row.service == Service::IMessage;
    QList<Picture> found;
    for (const auto& [filename, mime] : listed) {
        if (logListing) {
            logDev(mime);
        }
        if (!mime.startsWith(QStringLiteral("image"))) {
            continue;
        }
        const Picture picture = pictureAt(attachmentPath(filename));
        if (logListing) {
            logDev(QStringLiteral("Found image %1").arg(picture.phonePath));
        }
        found.append(picture);
    }
    return found;
}

QList<MessageDatabaseReader::Picture>
MessageDatabaseReader::generation5Pictures(const MessageRow& row) {
    const bool streaming = options_.run == Run::Streaming;
    if (!streaming) {
        logDev(QStringLiteral("f_data not nil"));
    }
    const AttachmentListDecoder::Result decoded = AttachmentListDecoder::decode(row.attachmentInfo);
    if (!decoded.error.isNull()) {
        VelmoraLogger::log(decoded.error, Severity::Critical);
        return {};
    }
    if (streaming) {
        logDev(QStringLiteral("GOT k"));
    }
    if (!decoded.guids || !options_.exportImages) {
        return {};
    }
    if (streaming) {
        logDev(QStringLiteral("Export images enabled"));
    }
    QList<Picture> found;
    for (const QString& guid : *decoded.guids) {
        SqliteStatement& st = rowStatement(madridFiles_, kMadridFiles);
        const ResetAtEnd done(st);
        st.bindText(1, guid);
        while (st.step()) {
            const std::optional<QString> filename = st.text(0);
            if (filename) {
                found.append(pictureAt(attachmentPath(*filename)));
            }
        }
    }
    return found;
}
