#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement, finalized when it goes out of scope. A statement that did not prepare
// is kept as invalid: binding does nothing and stepping yields no row, so callers can treat a
// missing table like an empty one.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool isValid() const { return stmt_ != nullptr; }
    // Parameters are numbered from 1. Text is copied by the statement.
    void bindText(int index, const QString& value);
    void bindInt(int index, int value);
    // True while the statement reports a row.
    bool step();
    // Ready to run again from the start, with no parameters bound.
    void reset();
    void finalize();

    bool isNull(int column) const;
    // Nothing for NULL and for bytes that are not valid UTF-8.
    std::optional<QString> text(int column) const;
    // Whether text() would give a text, without making it.
    bool hasText(int column) const;
    int integer(int column) const;
    // The column's bytes (empty for NULL).
    QByteArray blob(int column) const;

    // Strict UTF-8 decoding: nothing when the bytes are not valid UTF-8.
    static std::optional<QString> decodeUtf8(const QByteArray& bytes);

private:
    sqlite3_stmt* stmt_ = nullptr;
};
