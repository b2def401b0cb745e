#pragma once

#include "engine/MessageConversation.h"
#include "engine/MessagePicture.h"
#include "engine/MessageReadContext.h"
#include "engine/MessageRow.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <optional>

class SqliteStatement;

// The reading of one table layout of the message database: its statements and how its rows turn
// into messages and pictures. The message database reader picks the layout's reader by system
// generation and hands it the run's connection, options and policy.
class MessageLayoutReader {
public:
    using Service = MessageRow::Service;

    explicit MessageLayoutReader(const MessageReadContext& context);
    virtual ~MessageLayoutReader();
    MessageLayoutReader(const MessageLayoutReader&) = delete;
    MessageLayoutReader& operator=(const MessageLayoutReader&) = delete;

    // The statement that counts one identifier's messages of the service.
    virtual QString countStatement(Service service) const = 0;
    // Builds, prepares and binds the conversation's statement, with the log lines that come
    // before its rows; false when nothing is to be read (a statement that did not prepare).
    virtual bool open(MessageConversation& conversation, const QStringList& entry) = 0;
    // The statement's current row as a message; nothing when the row is not one.
    virtual std::optional<MessageRow> row(MessageConversation& conversation) = 0;
    // The log lines after the rows; ends the statement.
    virtual void finish(MessageConversation& conversation) = 0;
    // The row's pictures, in the order they are found, with the run's trail.
    virtual QList<MessagePicture> pictures(const MessageRow& row) = 0;
    // Around all iMessage conversations of a run.
    virtual void beginIMessages(bool any) = 0;
    virtual void endIMessages() = 0;
    // Finalizes the statements it holds for rows, before the connection closes.
    virtual void releaseStatements() = 0;

    // The attachment path of a stored file name: every "~" becomes "/var/mobile".
    static QString attachmentPath(const QString& filename);

protected:
    // Columns 0, 1 and 4 (text, date, simple date) of every message statement.
    struct RowTexts {
        QString text;
        QString date;
        QString simpledate;
    };

    // Resets a reused statement when its use ends, so it holds no read transaction open and
    // starts its next use unbound.
    class ResetAtEnd {
    public:
        explicit ResetAtEnd(SqliteStatement& statement);
        ~ResetAtEnd();
        ResetAtEnd(const ResetAtEnd&) = delete;
        ResetAtEnd& operator=(const ResetAtEnd&) = delete;

    private:
        SqliteStatement& statement_;
    };

    // A row whose date texts are missing or not UTF-8 is no message; a missing text reads as
    // empty where SMS allow it. Counting only tests the texts, without making them.
    static std::optional<RowTexts> rowTexts(const SqliteStatement& st, bool missingTextIsEmpty,
                                            bool countOnly);
    // A message of the service and layout with the row's texts and its address.
    static MessageRow messageOf(Service service, MessageRow::Layout layout, const RowTexts& texts,
                                const QString& address);
    static MessagePicture pictureAt(const QString& phonePath);
    static QString sql(const char* statement);
    // Fills each "%d" of a statement, in order, with the numbers we computed ourselves.
    static QString fill(const char* statement, std::initializer_list<qint64> values);
    // The statement with the date range's bounds filled in, or the one without a range.
    QString ranged(const char* withRange, const char* withoutRange) const;
    // An SMS conversation's statement covers all its identifiers; with the date range on, the
    // identifier tests are bracketed so that the range applies to each of them.
    QString smsStatement(const char* head, const char* range, const char* test, const char* more,
                         qsizetype count) const;
    // A value as a log line quotes it.
    static QString orNull(const QString& value);

    const MessageReadContext::Options& options() const { return context_.options; }
    const MessageReadPolicy& policy() const { return *context_.policy; }
    const MessageReadPolicy::Trail& trail() const { return context_.policy->trail; }
    int lastResultCode() const { return context_.db.lastResultCode(); }
    const SqliteDatabase& connection() const { return context_.db; }
    static void log(const MessageReadPolicy::Line& line);
    static void log(const MessageReadPolicy::Line& line, const QString& value);
    void logDateSelector() const;
    void prepare(MessageConversation& conversation, const QString& statement) const;
    // A statement run for every row, kept in its slot. One that did not prepare is prepared
    // again at its next use, so its failure is reported each time.
    SqliteStatement& rowStatement(std::unique_ptr<SqliteStatement>& slot, const char* text) const;
    // Column 0 of a statement's first row for one text parameter; null without a row.
    QString firstText(const char* statement, const QString& parameter) const;

private:
    const MessageReadContext& context_;
};
