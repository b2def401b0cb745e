/*
 * Reads the old message schema for MessageLayoutReader. open prepares one query per conversation,
 * over one or more group ids for SMS and over one handle for iMessage. row turns each stepped
 * result into a MessageRow, and finish releases that statement. Each SMS row also steps a reused
 * parts query for its MMS text and part group, which mmsPictures later uses to find its pictures
 * in the parts folder. An iMessage row keeps its attachment blob until pictures decodes it and
 * looks up each listed identifier with a second reused query; releaseStatements drops both reused
 * queries.
 */
#include "engine/OldSchemaMessageReader.h"

#include "engine/AttachmentListDecoder.h"
#include "platform/foundation/SqliteStatement.h"
#include "platform/foundation/Paths.h"
#include "support/VelmoraLogger.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Each count and read comes in a plain form and a range form, whose two %d bounds are compared
// inclusively against localseconds of the stored date; countStatement hands each pair to ranged
// with the range form first.
const char* const kCountSms = "SELECT count(*) FROM message WHERE message.group_id=?";
const char* const kCountSmsRange =
    "SELECT count(*) FROM message WHERE localseconds(message.date) >= %d "
    "AND localseconds(message.date) <= %d AND message.group_id = ?";
const char* const kCountIMessage = "SELECT count(*) FROM message WHERE madrid_handle=?";
const char* const kCountIMessageRange =
    "SELECT count(*) FROM message WHERE madrid_handle=? AND "
    "localseconds(date+978307200) >= %d AND localseconds(date+978307200) <= %d";

// Ends in its first identifier test, to which the tests of further identifiers are appended.
// A sent MMS leaves address NULL: its recipient is the member of the row's group.
const char* const kSmsHead =
    "SELECT text,datetime(localseconds(date),'unixepoch'),ifnull(address,(SELECT "
    "group_member.address FROM group_member WHERE group_member.group_id=message.group_id AND "
    "group_member.address IS NOT NULL ORDER BY group_member.ROWID LIMIT 1)),flags,date,rowid,"
    "subject FROM message WHERE ";
// Ends in AND, so it must be followed by a condition, here the identifier tests.
const char* const kSmsRange = "localseconds(date) >= %d AND localseconds(date) <= %d AND ";
const char* const kSmsTest = "message.group_id = ?";
// Appended once per group id after the first, so the query needs one placeholder per id, and open
// binds every id of the entry in order.
const char* const kSmsMore = " OR group_id = ?";

// Columns by position: text, date string, handle, flags, raw date and attachment blob; iMessageRow
// reads them by these positions, so reordering them means changing it too.
const char* const kIMessages =
    "SELECT text,datetime(localseconds(date+978307200),'unixepoch'),madrid_handle,madrid_flags,"
    "date+978307200,madrid_attachmentInfo FROM message WHERE madrid_handle=? order by date asc";
const char* const kIMessagesRange =
    "SELECT text,datetime(localseconds(date+978307200),'unixepoch'),madrid_handle,madrid_flags,"
    "date+978307200,madrid_attachmentInfo FROM message WHERE madrid_handle=? AND "
    "localseconds(date+978307200) >= %d AND localseconds(date+978307200) <= %d order by date asc";

// The join to message only brings the row's group_id in as column 3, and DISTINCT drops pieces
// repeated across all four columns.
const char* const kMmsParts =
    "SELECT DISTINCT content_type,part_id,data,group_id from msg_pieces join message on "
    "msg_pieces.message_id=message.rowid where message_id = ?";
// Read once per identifier of a decoded attachment list, giving one row per file name.
const char* const kMadridFiles = "SELECT filename from madrid_attachment where attachment_guid=?";

} // namespace

OldSchemaMessageReader::OldSchemaMessageReader(const MessageReadContext& context)
    : MessageLayoutReader(context) {
}

OldSchemaMessageReader::~OldSchemaMessageReader() = default;

QString OldSchemaMessageReader::countStatement(Service service) const {
    return service == Service::Sms ? ranged(kCountSmsRange, kCountSms)
                                   : ranged(kCountIMessageRange, kCountIMessage);
}

bool OldSchemaMessageReader::open(MessageConversation& conversation, const QStringList& entry) {
    if (conversation.service == Service::Sms) {
        const QString statement =
            smsStatement(kSmsHead, kSmsRange, kSmsTest, kSmsMore, entry.size());
        logDateSelector();
        VelmoraLogger::log(
            QStringLiteral("Loading messages for gid:%1").arg(orNull(entry.value(0))),
            Severity::Info);
        prepare(conversation, statement);
        // Placeholders are numbered from 1. Example: entry {"3","7"} binds "3" to 1 and "7" to 2.
        for (int i = 0; i < entry.size(); ++i) {
            conversation.statement->bindText(i + 1, entry.at(i));
        }
        VelmoraLogger::log(QStringLiteral("Extracting SMS"), Severity::Info);
        return true;
    }
    const QString identifier = entry.value(0);
    VelmoraLogger::log(QStringLiteral("Loading messages for GUID:%1").arg(orNull(identifier)),
                       Severity::Info);
    const QString statement = ranged(kIMessagesRange, kIMessages);
    logDateSelector();
    prepare(conversation, statement);
    // An iMessage statement that failed to prepare ends the conversation here, before anything is
    // bound to it.
    if (!conversation.statement->isValid()) {
        return false;
    }
    conversation.statement->bindText(1, identifier);
    return true;
}

std::optional<MessageRow> OldSchemaMessageReader::row(MessageConversation& conversation) {
    // Each returns nothing when rowTexts or the address in column 2 gives none.
    return conversation.service == Service::Sms ? smsRow(*conversation.statement)
                                                : iMessageRow(*conversation.statement);
}

void OldSchemaMessageReader::finish(MessageConversation& conversation) {
    // The statement is released for either service; only SMS logs an end.
    conversation.releaseStatement();
    if (conversation.service == Service::Sms) {
        VelmoraLogger::log(QStringLiteral("End of SMS extraction"), Severity::Info);
    }
}

void OldSchemaMessageReader::beginIMessages(bool) {
    log(trail().oldSchemaIMessagesBegin);
}

void OldSchemaMessageReader::endIMessages() {
    log(trail().oldSchemaIMessagesEnd);
}

void OldSchemaMessageReader::releaseStatements() {
    mmsParts_.reset();
    madridFiles_.reset();
}

// The group id is written as unsigned hex, the rowid as rowid mod 16 in two digits. Example: group
// 26 and rowid 37 give .../Parts/1a/05; the default group -1 gives ffffffff.
QString OldSchemaMessageReader::mmsPartsFolder(int partGroupId, int rowid) {
    return QStringLiteral("/var/mobile/Library/SMS/Parts/%1/%2")
        .arg(QString::number(static_cast<quint32>(partGroupId), 16))
        .arg(rowid % 16, 2, 10, QLatin1Char('0'));
}

// Columns by position: 0 text, 2 address, 3 flags, 5 rowid, 6 subject. A non-null subject marks
// the row as MMS, and readMmsParts may mark it too.
std::optional<MessageRow> OldSchemaMessageReader::smsRow(SqliteStatement& st) {
    const std::optional<RowTexts> texts = rowTexts(st, true, false);
    const std::optional<QString> address = st.text(2);
    if (!texts || !address) {
        return std::nullopt;
    }
    MessageRow row = messageOf(Service::Sms, MessageRow::Layout::OldSchema, *texts, *address);
    row.flag = QString::number(st.integer(3));
    row.rowid = st.integer(5);
    if (!st.isNull(6)) {
        row.mms = true;
        row.subject = st.text(6).value_or(QString());
    }
    readMmsParts(row);
    return row;
}

// Runs for every SMS row. partGroupId stays -1 when the message has no pieces; otherwise it takes
// the group_id of the last piece stepped, and any piece marks the row as MMS.
void OldSchemaMessageReader::readMmsParts(MessageRow& row) {
    SqliteStatement& parts = rowStatement(mmsParts_, kMmsParts);
    // Held for the whole loop, so the shared parts statement is reset whichever way this function
    // returns.
    const ResetAtEnd done(parts);
    parts.bindInt(1, row.rowid);
    row.partGroupId = -1;
    while (parts.step()) {
        log(trail().mmsPartFound);
        row.partGroupId = parts.integer(3);
        row.mms = true;
        const std::optional<QString> contentType = parts.text(0);
        // Only pieces whose content type starts with text add to the text; the others, and pieces
        // with no type, only set the group and the MMS mark.
        if (!contentType || !contentType->startsWith(QStringLiteral("text"))) {
            continue;
        }
        const std::optional<QString> partText = SqliteStatement::decodeUtf8(parts.blob(2));
        if (partText) {
            // Each text piece is appended after a blank line. Example: text "Hi" and piece "ok"
            // give "Hi\n\nok"; an empty text gives "\n\nok".
            row.text = QStringLiteral("%1\n\n%2").arg(row.text, *partText);
        } else {
            VelmoraLogger::log(QStringLiteral("NIL TEXT"), Severity::Dev);
        }
    }
}

// Columns by position: 0 text, 2 handle, 3 flags, 5 attachment blob. The blob is kept raw for
// attachmentListPictures, and rowid is left unset.
std::optional<MessageRow> OldSchemaMessageReader::iMessageRow(SqliteStatement& st) {
    const std::optional<RowTexts> texts = rowTexts(st, false, false);
    const std::optional<QString> address = st.text(2);
    if (!texts || !address) {
        return std::nullopt;
    }
    MessageRow row = messageOf(Service::IMessage, MessageRow::Layout::OldSchema, *texts, *address);
    row.flag = QString::number(st.integer(3));
    row.attachmentInfo = st.blob(5);
    return row;
}

QList<MessagePicture> OldSchemaMessageReader::pictures(const MessageRow& row) {
    // A generation-5 iMessage's attachment list is decoded, and a damaged one logged, even with
    // export images off.
    if (row.service == Service::IMessage) {
        return attachmentListPictures(row);
    }
    // An SMS row yields pictures only when image export is on and its subject or its pieces marked
    // it as MMS.
    if (!options().exportImages || !row.mms) {
        return {};
    }
    return mmsPictures(row);
}

QList<MessagePicture> OldSchemaMessageReader::mmsPictures(const MessageRow& row) {
    log(trail().mmsPictureLookup);
    // The folder is built from the pieces' group and the rowid; resolvePhonePath maps it to a
    // local folder, and an empty result means there is none.
    const QString folder = mmsPartsFolder(row.partGroupId, row.rowid);
    const QString localFolder = Paths::resolvePhonePath(folder);
    const QFileInfo info(localFolder);
    if (localFolder.isEmpty() || !info.isDir() || !info.isReadable()) {
        VelmoraLogger::log(QStringLiteral("NO FILES IN PATH"), Severity::Dev);
        return {};
    }
    // A file matches when its name starts with the rowid's digits and ends in jpg, taken in name
    // order; pictureAt is given the phone-side path, not the local one.
    const QString prefix = QString::number(row.rowid);
    QList<MessagePicture> found;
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

QList<MessagePicture> OldSchemaMessageReader::attachmentListPictures(const MessageRow& row) {
    log(trail().attachmentListDecoding);
    const AttachmentListDecoder::Result decoded = AttachmentListDecoder::decode(row.attachmentInfo);
    // A damaged list is logged as critical and yields no pictures, whatever the export options.
    if (!decoded.error.isNull()) {
        VelmoraLogger::log(decoded.error, Severity::Critical);
        return {};
    }
    log(trail().attachmentListDecoded);
    // A list without identifiers, or image export turned off, stops here after the decode and its
    // log entry.
    if (!decoded.guids || !options().exportImages) {
        return {};
    }
    log(trail().attachmentImagesEnabled);
    QList<MessagePicture> found;
    for (const QString& guid : *decoded.guids) {
        // The same statement serves every identifier; done is destroyed at the end of each pass,
        // resetting it before the next identifier is bound.
        SqliteStatement& st = rowStatement(madridFiles_, kMadridFiles);
        const ResetAtEnd done(st);
        st.bindText(1, guid);
        // One identifier may name several files, each of them a picture; a file name that cannot
        // be read is skipped.
        while (st.step()) {
            const std::optional<QString> filename = st.text(0);
            if (filename) {
                found.append(pictureAt(attachmentPath(*filename)));
            }
        }
    }
    return found;
}
