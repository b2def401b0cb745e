/*
 * Drives a run over the message database. open makes a connection and a fresh statement cache,
 * shared with both layout readers through context_. Counting and conversation reading then pick
 * the reader by system generation and service. A conversation is opened by its reader, stepped by
 * nextRow, which passes each result to the reader's row, and ended by the reader's finish. close
 * drops the cache first, then the readers' own statements, then the connection.
 */
#include "engine/MessageDatabaseReader.h"

#include "engine/HandleSchemaMessageReader.h"
#include "engine/OldSchemaMessageReader.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SqliteStatement.h"
#include "platform/foundation/SqliteStatementCache.h"
#include "support/SqliteProblemLog.h"
#include "support/VelmoraLogger.h"

#include <exception>

namespace {

constexpr int kSqliteRow = 100;
constexpr int kSqliteDone = 101;

// Generation 4 reads SMS from the old schema and has no iMessage layout; 5 uses the old schema for
// both; 6 to 8 use the handle schema. Anything else, including a null character, has no layout.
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
    // Only the first character counts: "7.1" gives '7', while "10.0" gives '1' and so no layout.
    return version.isEmpty() ? QChar() : version.at(0);
}

} // namespace

MessageDatabaseReader::MessageDatabaseReader()
    : oldSchema_(std::make_unique<OldSchemaMessageReader>(context_)),
      handleSchema_(std::make_unique<HandleSchemaMessageReader>(context_)) {
}

MessageDatabaseReader::~MessageDatabaseReader() {
    close();
}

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

QString MessageDatabaseReader::attachmentPath(const QString& filename) {
    return MessageLayoutReader::attachmentPath(filename);
}

QString MessageDatabaseReader::mmsPartsFolder(int partGroupId, int rowid) {
    return OldSchemaMessageReader::mmsPartsFolder(partGroupId, rowid);
}

MessageLayoutReader* MessageDatabaseReader::readerFor(Layout layout) const {
    switch (layout) {
    case Layout::OldSchema:
        return oldSchema_.get();
    case Layout::HandleSchema:
        return handleSchema_.get();
    case Layout::None:
        break;
    }
    return nullptr;
}

bool MessageDatabaseReader::open(const QString& path) {
    // Closing first means a second open ends the previous run and its statements.
    close();
    context_.db.setProblemSink(&SqliteProblemLog::log);
    if (!context_.db.open(path)) {
        return false;
    }
    // Each open makes a new cache; conversations from an earlier run hold weak pointers to the old
    // cache, so they finalize their statements rather than return them.
    context_.statements = std::make_shared<SqliteStatementCache>(context_.db);
    return true;
}

void MessageDatabaseReader::close() {
    // Dropping the cache first expires every conversation's weak pointer, so statements released
    // after this are finalized, not cached. The readers' statements go next, all before the
    // connection closes.
    context_.statements.reset();
    oldSchema_->releaseStatements();
    handleSchema_->releaseStatements();
    context_.db.close();
}

int MessageDatabaseReader::countMessages(const QList<QStringList>& gids,
                                         const QList<QStringList>& guids) {
    int total = 0;
    try {
        auto countOne = [&](const QString& statement, const QString& identifier,
                            const QString& errorLine) {
            // The statement is leased from the run's cache by its text and bound to one
            // identifier; the row it returns adds its count to total.
            const SqliteStatementCache::Lease st(context_.statements.get(), statement);
            st->bindText(1, identifier);
            if (st->step()) {
                total += st->integer(0);
            }
            // This logs the running total after each identifier, not that identifier's own count.
            VelmoraLogger::log(QStringLiteral("ADDED %1 messages to count").arg(total),
                               Severity::Dev);
            // A count statement stops on its one row; only other codes are failures.
            const int code = context_.db.lastResultCode();
            if (code != kSqliteDone && code != kSqliteRow) {
                VelmoraLogger::log(errorLine.arg(code), Severity::Severe);
            }
        };
        const auto countAll = [&](const QList<QStringList>& lists, Service service,
                                  const QString& errorLine) {
            for (const QStringList& entry : lists) {
                for (const QString& identifier : entry) {
                    // The layout is looked up again for each identifier; when the generation has
                    // no reader, the identifier adds nothing.
                    const MessageLayoutReader* reader =
                        readerFor(service == Service::Sms ? smsLayout() : iMessageLayout());
                    if (reader) {
                        countOne(reader->countStatement(service), identifier, errorLine);
                    }
                }
            }
        };
        countAll(gids, Service::Sms, QStringLiteral("COUNTER ERROR %1"));
        countAll(guids, Service::IMessage, QStringLiteral("COUNTER ERROR 2 %1"));
    } catch (const std::exception& e) {
        VelmoraLogger::log(QString::fromLocal8Bit(e.what()), Severity::Critical);
    }
    VelmoraLogger::log(QStringLiteral("WE SHOULD EXTRACT %1 MESSAGES").arg(total), Severity::Dev);
    return total;
}

void MessageDatabaseReader::readSmsConversations(const QList<QStringList>& gids,
                                                 const RowHandler& onRow) {
    for (const QStringList& entry : gids) {
        // This check runs before each conversation; readConversation checks again between rows.
        if (stopRequested()) {
            return;
        }
        readSmsConversation(entry, onRow);
    }
}

void MessageDatabaseReader::readIMessageConversations(const QList<QStringList>& guids,
                                                      const RowHandler& onRow) {
    MessageLayoutReader* reader = readerFor(iMessageLayout());
    if (!reader) {
        return;
    }
    // The begin line is logged even for an empty list. A stop returns before endIMessages, so the
    // end line is then not logged.
    reader->beginIMessages(!guids.isEmpty());
    for (const QStringList& entry : guids) {
        if (stopRequested()) {
            return;
        }
        readIMessageConversation(entry, onRow);
    }
    reader->endIMessages();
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
    // Null when no reader matches or the reader refused to open; finish is then not called.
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
    // Reached on a stop as well as at the end of the rows, so every opened conversation is
    // finished and its statement released.
    finishConversation(*conversation);
}

std::unique_ptr<MessageDatabaseReader::Conversation>
MessageDatabaseReader::openConversation(Service service, const QStringList& entry, bool countOnly) {
    const Layout layout = service == Service::Sms ? smsLayout() : iMessageLayout();
    MessageLayoutReader* reader = readerFor(layout);
    if (!reader) {
        return nullptr;
    }
    auto conversation = std::make_unique<Conversation>();
    conversation->service = service;
    conversation->layout = layout;
    conversation->reader = reader;
    conversation->countOnly = countOnly;
    // A refused open drops the conversation object here, and its destructor releases whatever
    // statement had been prepared.
    if (!reader->open(*conversation, entry)) {
        return nullptr;
    }
    return conversation;
}

std::optional<MessageRow> MessageDatabaseReader::nextRow(Conversation& conversation) {
    SqliteStatement* st = conversation.statement.get();
    // A null statement yields nothing. Rows the reader rejects are skipped, so one call may step
    // past several results.
    while (st && st->step()) {
        std::optional<MessageRow> row = conversation.reader->row(conversation);
        if (!row) {
            continue;
        }
        // Only accepted rows clear first, so the first accepted row is marked even when earlier
        // results were rejected.
        row->firstInConversation = conversation.first;
        conversation.first = false;
        return row;
    }
    return std::nullopt;
}

void MessageDatabaseReader::finishConversation(Conversation& conversation) {
    conversation.reader->finish(conversation);
}

QList<MessageDatabaseReader::Picture> MessageDatabaseReader::pictures(const MessageRow& row) {
    // The row's stored layout picks the reader, not the current generation.
    MessageLayoutReader* reader = readerFor(row.layout);
    return reader ? reader->pictures(row) : QList<Picture>();
}
