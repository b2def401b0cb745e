#pragma once

#include "engine/MessageRow.h"

#include <QString>
#include <memory>

class MessageLayoutReader;
class SqliteStatement;
class SqliteStatementCache;

// One conversation being read: its statement stays open between rows, so several conversations
// can be read side by side on the run's connection.
struct MessageConversation {
    MessageRow::Service service = MessageRow::Service::Sms;
    MessageRow::Layout layout = MessageRow::Layout::None;
    // The reader of its layout, which decodes its rows.
    MessageLayoutReader* reader = nullptr;
    std::unique_ptr<SqliteStatement> statement;
    // The statement's text and the run's statement cache, which takes it back for the next
    // conversation when this one finishes or is dropped (unless the run has ended).
    QString sql;
    std::weak_ptr<SqliteStatementCache> statements;
    QString address; // handle schema: the conversation's address
    bool first = true;
    // Handle schema: rows are tested as always, but their texts are not made (the subject is only
    // present or not), for a pass that only counts them and finds their pictures.
    bool countOnly = false;

    MessageConversation();
    ~MessageConversation();
    MessageConversation(const MessageConversation&) = delete;
    MessageConversation& operator=(const MessageConversation&) = delete;
    // Ends the statement: back into the cache, or finalized when the run has ended.
    void releaseStatement();
};
