/*
 * Wraps one prepared statement on a SqliteDatabase connection: the constructor prepares it, the
 * bind methods set its parameters, step() runs it one row at a time through SqliteReadScope and
 * SqliteGuard, and the column getters read the current row. A statement that failed to prepare
 * keeps a null handle, so every later call does nothing and gives false, null, zero or empty.
 * Problems go to the sink copied from the connection at construction, so a sink set on the
 * connection afterwards does not reach this statement.
 */
#include "platform/foundation/SqliteStatement.h"

#include "platform/foundation/SqliteDatabase.h"
#include "platform/foundation/SqliteGuard.h"
#include "platform/foundation/SqliteReadScope.h"

#include <QStringDecoder>
#include <sqlite3.h>

SqliteStatement::SqliteStatement(const SqliteDatabase& db, const QString& sql)
    : sink_(db.problemSink()) {
    if (db.db_ == nullptr) {
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    // Passing the byte length means the text needs no terminator and may hold embedded zero bytes.
    const int rc = sqlite3_prepare_v2(db.db_, utf8.constData(), static_cast<int>(utf8.size()),
                                      &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        if (sink_) {
            // SQLITE_AUTH at prepare comes from the guard's authorizer, which denies any read
            // through a view.
            sink_(SqliteProblem{rc == SQLITE_AUTH ? SqliteProblem::Kind::ReadsView
                                                  : SqliteProblem::Kind::PrepareFailed,
                                rc, QString::fromUtf8(sqlite3_errmsg(db.db_)),
                                std::chrono::milliseconds(0)});
        }
    }
}

SqliteStatement::~SqliteStatement() {
    finalize();
}

void SqliteStatement::finalize() {
    if (stmt_ != nullptr) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

void SqliteStatement::bindText(int index, const QString& value) {
    if (stmt_ == nullptr) {
        return;
    }
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, since utf8 is destroyed when this method
    // returns.
    sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
}

void SqliteStatement::bindInt(int index, int value) {
    if (stmt_ != nullptr) {
        sqlite3_bind_int(stmt_, index, value);
    }
}

void SqliteStatement::bindInt64(int index, qint64 value) {
    if (stmt_ != nullptr) {
        sqlite3_bind_int64(stmt_, index, value);
    }
}

bool SqliteStatement::step() {
    // Cleared first so failed_ tells only about this step; a statement without a handle returns
    // false without counting as failed.
    failed_ = false;
    if (stmt_ == nullptr) {
        return false;
    }
    // The read transaction must be open before the step, so this statement reads the same state as
    // the rest of the scope.
    SqliteReadScope::beforeStep(sqlite3_db_handle(stmt_));
    const int rc = SqliteGuard::step(stmt_);
    // Both codes mean success; only SQLITE_ROW leaves a row to read, and SQLITE_DONE ends the run.
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        return rc == SQLITE_ROW;
    }
    failed_ = true;
    // An interrupt the time limit did not cause is reported as an ordinary StepFailed.
    if (rc == SQLITE_INTERRUPT && SqliteGuard::lastStepTimedOut()) {
        report(SqliteProblem::Kind::StepTimedOut, rc);
    } else if (rc == SQLITE_NOMEM) {
        report(SqliteProblem::Kind::OutOfMemory, rc);
    } else {
        report(SqliteProblem::Kind::StepFailed, rc);
    }
    return false;
}

void SqliteStatement::report(SqliteProblem::Kind kind, int code) const {
    if (sink_) {
        sink_(SqliteProblem{kind, code, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt_))),
                            SqliteGuard::stepTimeLimit()});
    }
}

void SqliteStatement::reset() {
    failed_ = false;
    if (stmt_ != nullptr) {
        // Clearing the bindings as well means the next run starts with every parameter NULL, not
        // the old values.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

bool SqliteStatement::isNull(int column) const {
    return stmt_ == nullptr || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::optional<QString> SqliteStatement::text(int column) const {
    if (isNull(column)) {
        return std::nullopt;
    }
    // The text is fetched before its size, so the size counts the bytes of the text form, not of a
    // blob or number.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    if (data == nullptr) {
        return std::nullopt;
    }
    // fromRawData only points at SQLite's buffer; the decoded QString is its own copy, valid after
    // the row changes.
    return decodeUtf8(QByteArray::fromRawData(data, size));
}

bool SqliteStatement::hasText(int column) const {
    if (isNull(column)) {
        return false;
    }
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return data != nullptr && QByteArrayView(data, size).isValidUtf8();
}

int SqliteStatement::integer(int column) const {
    return stmt_ != nullptr ? sqlite3_column_int(stmt_, column) : 0;
}

qint64 SqliteStatement::integer64(int column) const {
    return stmt_ != nullptr ? sqlite3_column_int64(stmt_, column) : 0;
}

QByteArray SqliteStatement::blob(int column) const {
    if (isNull(column)) {
        return {};
    }
    const void* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    // An empty blob gives the same empty array as NULL.
    if (data == nullptr || size <= 0) {
        return {};
    }
    return QByteArray(static_cast<const char*>(data), size);
}

int SqliteStatement::recompileCount() const {
    return stmt_ != nullptr ? sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0) : 0;
}

std::optional<QString> SqliteStatement::decodeUtf8(const QByteArray& bytes) {
    // A leading byte-order mark is part of the stored text, not a marker to drop.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                     QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    // Invalid UTF-8 gives nullopt instead of replacement characters, so damaged text is treated as
    // absent.
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return decoded;
}
