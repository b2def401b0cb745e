#pragma once

#include <QHashFunctions>
#include <QString>
#include <memory>
#include <unordered_map>

class SqliteDatabase;
class SqliteStatement;

// Prepared statements of one connection kept for reuse by their SQL text: a statement the export
// runs for every conversation or row is compiled once per connection instead of each time. A
// statement is taken out while it is in use, so several uses of one text can run side by side.
class SqliteStatementCache {
public:
    // The connection must outlive the cache.
    explicit SqliteStatementCache(const SqliteDatabase& db);
    ~SqliteStatementCache();
    SqliteStatementCache(const SqliteStatementCache&) = delete;
    SqliteStatementCache& operator=(const SqliteStatementCache&) = delete;

    // A statement for sql with no parameters bound: a kept one, or one prepared now (which may
    // be invalid, like any statement that does not prepare).
    std::unique_ptr<SqliteStatement> take(const QString& sql);
    // Keeps a statement taken for sql, reset and its parameters cleared. An invalid one is
    // dropped, so its failure shows again on the next take; so are those beyond the limit.
    void give(const QString& sql, std::unique_ptr<SqliteStatement> statement);

    // A statement taken for one scope and handed back at its end. Without a cache (no
    // connection) it holds an invalid statement.
    class Lease {
    public:
        Lease(SqliteStatementCache* cache, const QString& sql);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        SqliteStatement& operator*() const { return *statement_; }
        SqliteStatement* operator->() const { return statement_.get(); }

    private:
        SqliteStatementCache* cache_;
        QString sql_;
        std::unique_ptr<SqliteStatement> statement_;
    };

    // Statements kept at most; more are finalized when handed back.
    static constexpr std::size_t kLimit = 32;

private:
    const SqliteDatabase& db_;
    std::unordered_multimap<QString, std::unique_ptr<SqliteStatement>> kept_;
};
