/*
 * Reads handle-schema conversations. open builds the SMS or iMessage statement, binds its
 * identifiers and reads the conversation's address. The run then steps that statement and asks row
 * about each result; row rejects results without texts or address and decides the direction.
 * finish logs the result code and hands the statement back. Counting passes get a cheaper
 * statement from forConversation, and picture lookups use three statements kept on the reader
 * across rows, reset after each use and dropped by releaseStatements.
 */
#include "engine/HandleSchemaMessageReader.h"

#include "platform/foundation/LoggedValue.h"
#include "platform/foundation/SqliteStatement.h"
#include "support/VelmoraLogger.h"

#include <utility>

namespace {

// The values written into MessageRow::flag, one pair per service, chosen in row from the decided
// direction.
const QString kSmsReceived = QStringLiteral("2");
const QString kSmsSent = QStringLiteral("3");
const QString kIMessageReceived = QStringLiteral("12289");
const QString kIMessageSent = QStringLiteral("36869");

const char* const kCountSms = "SELECT count(*) FROM message WHERE message.handle_id=?";
const char* const kCountIMessage = "SELECT count(*) FROM message WHERE handle_id=?";
// When the date selector is on, both services count through this one ranged text; its two %d
// become the range bounds.
const char* const kCountRange =
    "SELECT count(*) FROM message WHERE handle_id=? AND "
    "localseconds(date+978307200) >= %d AND localseconds(date+978307200) <= %d";

// Ends in its first identifier test, to which the tests of further identifiers are appended.
const char* const kSmsHead =
    "SELECT "
    "text,datetime(localseconds(date+978307200),'unixepoch'),is_read,is_sent,date+978307200,rowid,"
    "subject,is_from_me FROM message WHERE ";
// Placed between the head and the identifier tests, so the range is ANDed with them.
const char* const kSmsRange =
    "localseconds(date+978307200) >= %d AND localseconds(date+978307200) <= %d AND ";
const char* const kSmsTest = "message.handle_id = ?";
const char* const kSmsMore = " OR handle_id = ?";

const char* const kIMessages =
    "SELECT "
    "text,datetime(localseconds(date+978307200),'unixepoch'),is_read,is_sent,date+978307200,rowid,"
    "is_from_me FROM message WHERE handle_id=? order by date asc";
const char* const kIMessagesRange =
    "SELECT "
    "text,datetime(localseconds(date+978307200),'unixepoch'),is_read,is_sent,date+978307200,rowid,"
    "is_from_me FROM message WHERE handle_id=? AND localseconds(date+978307200) >= %d AND "
    "localseconds(date+978307200) <= %d "
    "order by date asc";

// The handle's row id is an identifier from the conversation list, so it is bound rather than
// written into the statement.
const char* const kIMessageAddress = "SELECT id from handle WHERE ROWID=?";

const char* const kAttachments =
    "select filename,mime_type from message_attachment_join JOIN attachment ON "
    "attachment.ROWID=message_attachment_join.attachment_id WHERE "
    "message_attachment_join.message_id=?";
const char* const kAttachmentIds = "SELECT attachment_id FROM message_attachment_join WHERE "
                                   "message_id=?";
const char* const kOneAttachment = "SELECT filename,mime_type FROM attachment where rowid=?";

// Addresses reach the log only in part.
QString logAddress(const QString& address) {
    // Keeps the first three quarters of the address before shortening it: a 12-character number
    // keeps 9.
    return LoggedValue::shortened((address.isNull() ? QStringLiteral("(null)") : address)
                                      .left(static_cast<qsizetype>(address.size() * 3 / 4)));
}

} // namespace

HandleSchemaMessageReader::HandleSchemaMessageReader(const MessageReadContext& context)
    : MessageLayoutReader(context) {
}

HandleSchemaMessageReader::~HandleSchemaMessageReader() = default;

QString HandleSchemaMessageReader::countStatement(Service service) const {
    return ranged(kCountRange, service == Service::Sms ? kCountSms : kCountIMessage);
}

bool HandleSchemaMessageReader::open(MessageConversation& conversation, const QStringList& entry) {
    return conversation.service == Service::Sms ? openSms(conversation, entry)
                                                : openIMessage(conversation, entry);
}

// A counting pass only tests the date text for NULL. Turning a date into local time is the
// costly part of a row; SQLite's date functions cover years 0 to 9999, so a date more than a day
// inside that range has a text whatever the time-zone offset, and only other dates are turned.
QString HandleSchemaMessageReader::forConversation(const MessageConversation& conversation,
                                                   const QString& statement) const {
    if (!conversation.countOnly) {
        return statement;
    }
    static const QString dateText =
        QStringLiteral("datetime(localseconds(date+978307200),'unixepoch')");
    static const QString test =
        QStringLiteral(
            "CASE WHEN date+978307200 BETWEEN -210000000000 AND 253000000000 THEN '' ELSE %1 END")
            .arg(dateText);
    QString counting = statement;
    // Only the first occurrence is replaced, which is the selected date column; the WHERE tests
    // use localseconds without datetime and stay as they are.
    const qsizetype at = counting.indexOf(dateText);
    if (at >= 0) {
        // In range the column becomes an empty text instead of a converted date; outside it the
        // conversion still runs, so a date with no text fails the count pass's test just as in a
        // reading pass.
        counting.replace(at, dateText.size(), test);
    }
    return counting;
}

bool HandleSchemaMessageReader::openSms(MessageConversation& conversation,
                                        const QStringList& entry) {
    // One identifier test per element of the entry: three identifiers give three placeholders,
    // bound as 1 to 3 below.
    const QString statement = smsStatement(kSmsHead, kSmsRange, kSmsTest, kSmsMore, entry.size());
    logDateSelector();
    // The policy only moves the address lookup before or after preparing. Either way the lookup
    // uses the first identifier through its own leased statement, so it leaves the conversation's
    // statement alone.
    if (policy().addressBeforeStatement) {
        conversation.address = firstText(policy().smsAddressStatement, entry.value(0));
    }
    VelmoraLogger::log(QStringLiteral("Loading messages for gid:%1").arg(orNull(entry.value(0))),
                       Severity::Info);
    log(trail().smsStatement, statement);
    // Taken from the run's cache by text, so conversations whose entries have the same number of
    // identifiers share one compiled statement.
    prepare(conversation, forConversation(conversation, statement));
    for (int i = 0; i < entry.size(); ++i) {
        log(trail().smsIdentifierBound, entry.at(i));
        conversation.statement->bindText(i + 1, entry.at(i));
    }
    VelmoraLogger::log(QStringLiteral("Extracting SMS"), Severity::Info);
    if (!policy().addressBeforeStatement) {
        conversation.address = firstText(policy().smsAddressStatement, entry.value(0));
    }
    return true;
}

bool HandleSchemaMessageReader::openIMessage(MessageConversation& conversation,
                                             const QStringList& entry) {
    const QString identifier = entry.value(0);
    log(trail().iMessageStep);
    log(trail().iMessageLoading, orNull(identifier));
    if (policy().addressBeforeStatement) {
        // kIMessageAddress turns the handle's row id into its id column, the address stored with
        // every row of this conversation.
        conversation.address = firstText(kIMessageAddress, identifier);
        log(trail().iMessageAddress, logAddress(conversation.address));
    }
    const QString statement = ranged(kIMessagesRange, kIMessages);
    logDateSelector();
    prepare(conversation, forConversation(conversation, statement));
    // Refusing here makes openConversation return null, so the run skips this conversation instead
    // of stepping an invalid statement.
    if (!conversation.statement->isValid()) {
        return false;
    }
    // Only the first element of an iMessage entry is bound.
    conversation.statement->bindText(1, identifier);
    if (!policy().addressBeforeStatement) {
        conversation.address = firstText(kIMessageAddress, identifier);
    }
    return true;
}

// The columns of both message statements: text, date, is_read, is_sent, simple date, ROWID,
// (SMS only) subject, and is_from_me.
std::optional<MessageRow> HandleSchemaMessageReader::row(MessageConversation& conversation) {
    const SqliteStatement& st = *conversation.statement;
    const bool sms = conversation.service == Service::Sms;
    const std::optional<RowTexts> texts = rowTexts(st, sms, conversation.countOnly);
    // When the address lookup found nothing, every row is rejected, and nextRow moves past them
    // all to the end.
    if (!texts || conversation.address.isNull()) {
        return std::nullopt;
    }
    MessageRow row = messageOf(conversation.service, MessageRow::Layout::HandleSchema, *texts,
                               conversation.address);
    // A row with neither mark (an unread received message, a sent one that failed) is decided
    // by its own is_from_me, never by the row before it.
    bool sent = st.integer(sms ? 7 : 6) == 1;
    // Trace: is_sent 0, is_read 0 and is_from_me 1 stays sent; is_sent 1 makes the row sent
    // whatever the others say; is_read 1 alone makes it received, even when is_from_me is 1.
    if (st.integer(3) == 1) {
        sent = true;
    } else if (st.integer(2) == 1) {
        sent = false;
    }
    row.flag = sms ? (sent ? kSmsSent : kSmsReceived) : (sent ? kIMessageSent : kIMessageReceived);
    // pictures later binds this ROWID to find the row's attachments.
    row.rowid = st.integer(5);
    // For SMS, a non-NULL subject column marks the row as MMS; iMessage rows have no subject
    // column, and their index 6 is is_from_me.
    if (sms && !st.isNull(6)) {
        row.mms = true;
        // The count pass stores an empty but non-null subject, so the subject test in pictures
        // still treats it as present.
        row.subject = conversation.countOnly ? QStringLiteral("") : st.text(6).value_or(QString());
    }
    return row;
}

void HandleSchemaMessageReader::finish(MessageConversation& conversation) {
    if (conversation.service == Service::Sms) {
        // The connection's last result code is logged before the statement goes back to the cache.
        log(trail().smsStatus, QString::number(lastResultCode()));
        conversation.releaseStatement();
        VelmoraLogger::log(QStringLiteral("End of SMS extraction"), Severity::Info);
        return;
    }
    log(trail().iMessageStatus, QString::number(lastResultCode()));
    conversation.releaseStatement();
}

void HandleSchemaMessageReader::beginIMessages(bool any) {
    log(trail().handleSchemaIMessagesBegin);
    if (any) {
        log(trail().handleSchemaIMessagesFound);
    }
}

void HandleSchemaMessageReader::endIMessages() {
    log(trail().handleSchemaIMessagesEnd);
}

void HandleSchemaMessageReader::releaseStatements() {
    // close calls this before the connection closes, so these statements are finalized while it is
    // still open.
    attachments_.reset();
    attachmentIds_.reset();
    oneAttachment_.reset();
}

QList<MessagePicture> HandleSchemaMessageReader::pictures(const MessageRow& row) {
    const bool sms = row.service == Service::Sms;
    // Under smsPicturesNeedSubject, an SMS row needs a non-null subject (an MMS) before any lookup
    // is made.
    if (!options().exportImages ||
        (sms && policy().smsPicturesNeedSubject && row.subject.isNull())) {
        return {};
    }
    QList<std::pair<QString, QString>> listed; // file name, MIME type
    if (sms && policy().smsAttachmentsById) {
        // By-id path: one statement lists the message's attachment ids, and a second is rebound
        // for each id to read its file name and MIME type.
        SqliteStatement& ids = rowStatement(attachmentIds_, kAttachmentIds);
        const ResetAtEnd idsDone(ids);
        ids.bindInt(1, row.rowid);
        while (ids.step()) {
            SqliteStatement& one = rowStatement(oneAttachment_, kOneAttachment);
            // The statement is reset at the end of each id's pass, so the next id can bind it
            // again.
            const ResetAtEnd oneDone(one);
            one.bindInt(1, ids.integer(0));
            while (one.step()) {
                const std::optional<QString> filename = one.text(0);
                const std::optional<QString> mime = one.text(1);
                // Attachments with a NULL file name or MIME type are skipped.
                if (filename && mime) {
                    listed.append({*filename, *mime});
                }
            }
        }
    } else {
        // rowStatement remakes the by-id statements when they are invalid; this one is made once
        // only.
        if (!attachments_) {
            attachments_ = std::make_unique<SqliteStatement>(connection(), sql(kAttachments));
        }
        SqliteStatement& st = *attachments_;
        // The statement is reset when the block ends, so the next row can bind its own rowid.
        const ResetAtEnd done(st);
        st.bindInt(1, row.rowid);
        while (st.step()) {
            const std::optional<QString> filename = st.text(0);
            const std::optional<QString> mime = st.text(1);
            if (filename && mime) {
                listed.append({*filename, *mime});
            }
        }
    }
    QList<MessagePicture> found;
    for (const auto& [filename, mime] : listed) {
        if (!sms) {
            log(trail().iMessageAttachmentListed, mime);
        }
        // Only MIME types beginning with "image" become pictures, but an iMessage row has already
        // logged every listed type.
        if (!mime.startsWith(QStringLiteral("image"))) {
            continue;
        }
        const MessagePicture picture = pictureAt(attachmentPath(filename));
        if (!sms) {
            log(trail().iMessageImageFound, picture.phonePath);
        }
        found.append(picture);
    }
    return found;
}
