#pragma once

#include "platform/foundation/SqliteProblem.h"

#include <QByteArray>
#include <QString>
#include <optional>

class SqliteDatabase;
struct sqlite3_stmt;

// One prepared statement, finalized when it goes out of scope. A statement that did not prepare
// is kept as invalid: binding does nothing and stepping yields no row, so callers can treat a
// missing table like an empty one. A failed prepare or step goes to the connection's problem
// sink.
class SqliteStatement {
public:
    // An invalid statement (no connection).
    SqliteStatement() = default;
    SqliteStatement(const SqliteDatabase& db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool isValid() const { return stmt_ != nullptr; }
    // Parameters are numbered from 1. Text is copied by the statement.
    void bindText(int index, const QString& value);
    void bindInt(int index, int value);
    void bindInt64(int index, qint64 value);
    // True while the statement reports a row.
    bool step();
    // True when the last step stopped on an error rather than at the end of the rows.
    bool failed() const { return failed_; }
    // Ready to run again from the start, with no parameters bound.
    void reset();
    void finalize();

    bool isNull(int column) const;
    // Nothing for NULL and for bytes that are not valid UTF-8.
    std::optional<QString> text(int column) const;
    // Whether text() would give a text, without making it.
    bool hasText(int column) const;
    int integer(int column) const;
    qint64 integer64(int column) const;
    // The column's bytes (empty for NULL).
    QByteArray blob(int column) const;

    // Strict UTF-8 decoding: nothing when the bytes are not valid UTF-8.
    static std::optional<QString> decodeUtf8(const QByteArray& bytes);

private:
    void report(SqliteProblem::Kind kind, int code) const;

    sqlite3_stmt* stmt_ = nullptr;
    SqliteProblemSink sink_;
    bool failed_ = false;
};
