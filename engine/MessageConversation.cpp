/*
 * Holds one conversation's open statement and, on release or destruction, hands it to the run's
 * statement cache if the cache still exists.
 */
#include "engine/MessageConversation.h"

#include "platform/foundation/SqliteStatement.h"
#include "platform/foundation/SqliteStatementCache.h"

MessageConversation::MessageConversation() = default;

MessageConversation::~MessageConversation() {
    releaseStatement();
}

void MessageConversation::releaseStatement() {
    if (const auto cache = statements.lock()) {
        cache->give(sql, std::move(statement));
    }
    statement.reset();
}
