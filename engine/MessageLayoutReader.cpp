/*
 * Shared base of the layout readers. It builds statement texts from the export options, prepares
 * conversation statements from the run's cache, and decodes the columns both layouts share. Each
 * reader reaches the connection, cache, options and policy through the MessageReadContext it was
 * constructed with.
 */
#include "engine/MessageLayoutReader.h"

#include "platform/foundation/LoggedValue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SqliteStatement.h"
#include "platform/foundation/SqliteStatementCache.h"

namespace {
constexpr qint64 kOneDay = 86400;
const char* const kSmsOrder = " ORDER BY date ASC";
} // namespace

MessageLayoutReader::MessageLayoutReader(const MessageReadContext& context) : context_(context) {
}

MessageLayoutReader::~MessageLayoutReader() = default;

// ResetAtEnd resets its statement when it leaves scope, so a reused statement can be bound again
// for the next row.
MessageLayoutReader::ResetAtEnd::ResetAtEnd(SqliteStatement& statement) : statement_(statement) {
}

MessageLayoutReader::ResetAtEnd::~ResetAtEnd() {
    statement_.reset();
}

QString MessageLayoutReader::attachmentPath(const QString& filename) {
    QString path = filename;
    return path.replace(u'~', QStringLiteral("/var/mobile"));
}

MessageRow MessageLayoutReader::messageOf(Service service, MessageRow::Layout layout,
                                          const RowTexts& texts, const QString& address) {
    MessageRow row;
    row.service = service;
    row.layout = layout;
    row.text = texts.text;
    row.date = texts.date;
    row.address = address;
    row.simpledate = texts.simpledate;
    return row;
}

MessagePicture MessageLayoutReader::pictureAt(const QString& phonePath) {
    return MessagePicture{phonePath, Paths::resolvePhonePath(phonePath)};
}

QString MessageLayoutReader::sql(const char* statement) {
    return QString::fromLatin1(statement);
}

// Trace: a text with two %d and the values {100, 200} gets 100 in the first and 200 in the second;
// each search resumes after the number just written.
QString MessageLayoutReader::fill(const char* statement, std::initializer_list<qint64> values) {
    QString text = QString::fromLatin1(statement);
    qsizetype from = 0;
    for (const qint64 value : values) {
        const qsizetype at = text.indexOf(QStringLiteral("%d"), from);
        // Values beyond the placeholders are ignored; placeholders beyond the values stay as %d.
        if (at < 0) {
            break;
        }
        const QString number = QString::number(value);
        text.replace(at, 2, number);
        from = at + number.size();
    }
    return text;
}

QString MessageLayoutReader::ranged(const char* withRange, const char* withoutRange) const {
    // The end bound is toDate plus one day: fromDate 1000 and toDate 5000 give bounds 1000 and
    // 91400.
    return options().dateSelector
               ? fill(withRange, {options().fromDate, options().toDate + kOneDay})
               : sql(withoutRange);
}

QString MessageLayoutReader::smsStatement(const char* head, const char* range, const char* test,
                                          const char* more, qsizetype count) const {
    QString statement = sql(head);
    const bool dateSelector = options().dateSelector;
    // Brackets are added only with a range and more than one identifier. AND binds tighter than
    // OR, so without them the range would cover only the first test.
    const bool bracket = dateSelector && count > 1;
    if (dateSelector) {
        statement += fill(range, {options().fromDate, options().toDate + kOneDay});
    }
    if (bracket) {
        statement += u'(';
    }
    statement += sql(test);
    // One test is written even for a count of 0. Each further identifier adds an OR test, so a
    // count of 3 gives one test and two OR tests.
    for (qsizetype i = 1; i < count; ++i) {
        statement += sql(more);
    }
    if (bracket) {
        statement += u')';
    }
    return statement + sql(kSmsOrder);
}

QString MessageLayoutReader::orNull(const QString& value) {
    return value.isNull() ? QStringLiteral("(null)") : LoggedValue::shortened(value);
}

void MessageLayoutReader::log(const MessageReadPolicy::Line& line) {
    // A policy line whose text is null logs nothing; the overload below fills %1 with the value.
    if (line.text) {
        VelmoraLogger::log(QString::fromLatin1(line.text), line.severity);
    }
}

void MessageLayoutReader::log(const MessageReadPolicy::Line& line, const QString& value) {
    if (line.text) {
        VelmoraLogger::log(QString::fromLatin1(line.text).arg(value), line.severity);
    }
}

void MessageLayoutReader::logDateSelector() const {
    VelmoraLogger::log(options().dateSelector ? QStringLiteral("Date selector is on")
                                              : QStringLiteral("Date selector is off"),
                       Severity::Dev);
}

void MessageLayoutReader::prepare(MessageConversation& conversation,
                                  const QString& statement) const {
    conversation.sql = statement;
    conversation.statements = context_.statements;
    // The cache is keyed by statement text. Before any open there is no cache, and the
    // conversation gets an empty statement.
    conversation.statement = context_.statements ? context_.statements->take(statement)
                                                 : std::make_unique<SqliteStatement>();
}

SqliteStatement& MessageLayoutReader::rowStatement(std::unique_ptr<SqliteStatement>& slot,
                                                   const char* text) const {
    // The statement is remade when it is missing or invalid, so one that failed to prepare is
    // tried again on the next call.
    if (!slot || !slot->isValid()) {
        slot = std::make_unique<SqliteStatement>(context_.db, sql(text));
    }
    return *slot;
}

QString MessageLayoutReader::firstText(const char* statement, const QString& parameter) const {
    const SqliteStatementCache::Lease st(context_.statements.get(), sql(statement));
    st->bindText(1, parameter);
    // No row gives a null string, and so does a NULL column; row treats a null address as no
    // address.
    if (!st->step()) {
        return {};
    }
    return st->text(0).value_or(QString());
}

std::optional<MessageLayoutReader::RowTexts>
MessageLayoutReader::rowTexts(const SqliteStatement& st, bool missingTextIsEmpty, bool countOnly) {
    if (countOnly) {
        // The same tests, without making texts nobody reads.
        const bool text = (missingTextIsEmpty && st.isNull(0)) || st.hasText(0);
        const std::optional<QString> simpledate = st.text(4);
        if (!text || !st.hasText(1) || !simpledate) {
            return std::nullopt;
        }
        return RowTexts{QString(), QString(), *simpledate};
    }
    const std::optional<QString> text = missingTextIsEmpty && st.isNull(0)
                                            ? std::optional<QString>(QStringLiteral(""))
                                            : st.text(0);
    const std::optional<QString> date = st.text(1);
    const std::optional<QString> simpledate = st.text(4);
    // A row missing its text, date or simple date is rejected, and nextRow moves on to the next
    // result.
    if (!text || !date || !simpledate) {
        return std::nullopt;
    }
    return RowTexts{*text, *date, *simpledate};
}
