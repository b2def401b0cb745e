#include "engine/MessageConversation.h"

#include "export/SqliteStatement.h"
#include "export/SqliteStatementCache.h"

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
