/*
 * Hands out prepared statements by SQL text: take removes a kept statement from the multimap or
 * prepares a new one, give resets one and stores it back while fewer than kLimit are kept, and
 * Lease pairs the two around one scope.
 */
#include "platform/foundation/SqliteStatementCache.h"

#include "platform/foundation/SqliteStatement.h"

SqliteStatementCache::SqliteStatementCache(const SqliteDatabase& db) : db_(db) {
}

SqliteStatementCache::~SqliteStatementCache() = default;

std::unique_ptr<SqliteStatement> SqliteStatementCache::take(const QString& sql) {
    const auto found = kept_.find(sql);
    if (found == kept_.end()) {
        return std::make_unique<SqliteStatement>(db_, sql);
    }
    // Moving the statement out and erasing its entry means no two users ever hold one statement; a
    // second take of the same text while this one is out prepares another.
    std::unique_ptr<SqliteStatement> statement = std::move(found->second);
    kept_.erase(found);
    return statement;
}

void SqliteStatementCache::give(const QString& sql, std::unique_ptr<SqliteStatement> statement) {
    // A statement turned away here is finalized when the unique_ptr is destroyed on return.
    if (!statement || !statement->isValid() || kept_.size() >= kLimit) {
        return;
    }
    // Reset now, so a kept statement holds no read transaction open.
    statement->reset();
    kept_.emplace(sql, std::move(statement));
}

SqliteStatementCache::Lease::Lease(SqliteStatementCache* cache, const QString& sql)
    : cache_(cache), sql_(sql),
      statement_(cache != nullptr ? cache->take(sql) : std::make_unique<SqliteStatement>()) {
}

// A lease made without a cache just destroys its invalid statement.
SqliteStatementCache::Lease::~Lease() {
    if (cache_ != nullptr) {
        cache_->give(sql_, std::move(statement_));
    }
}
