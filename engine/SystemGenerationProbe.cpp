#include "engine/SystemGenerationProbe.h"

#include "platform/foundation/SqliteDatabase.h"
#include "platform/foundation/SqliteStatement.h"
#include "support/SqliteProblemLog.h"

#include <QSet>

namespace {

// Columns that systems after 8 added to the handle layout.
const struct {
    const char* table;
    const char* column;
} kLaterColumns[] = {
    {"message", "associated_message_guid"}, {"message", "associated_message_type"},
    {"message", "balloon_bundle_id"},       {"message", "payload_data"},
    {"chat_message_join", "message_date"},  {"handle", "person_centric_id"},
};

// Seconds since 2001 stay below this for three thousand years; nanoseconds pass it a quarter of
// an hour into 2001.
constexpr double kNanosecondDates = 1e12;
// The newest rows tell how the system writes dates now; a stray damaged row among them does not.
constexpr int kDateSample = 100;

// Names are lowercased so the checks below match however the schema spells them; a table that does
// not exist yields an empty set, which probe uses to tell whether a table is there.
QSet<QString> columnsOf(const SqliteDatabase& db, const QString& table) {
    QSet<QString> columns;
    SqliteStatement st(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    st.bindText(1, table);
    while (st.step()) {
        if (const auto name = st.text(0)) {
            columns.insert(name->toLower());
        }
    }
    return columns;
}

bool datesInNanoseconds(const SqliteDatabase& db) {
    // The inner query takes up to the 100 newest rows with a nonzero date; the outer query counts
    // them and uses total() to sum the per-row comparison (1 or 0) for dates whose magnitude
    // reaches the limit, which is formatted with no decimals so SQL gets a plain integer literal.
    SqliteStatement st(db,
                       QStringLiteral("SELECT count(*), total(abs(date) >= %1) FROM (SELECT date "
                                      "FROM message WHERE date IS NOT NULL AND date <> 0 ORDER "
                                      "BY ROWID DESC LIMIT %2)")
                           .arg(kNanosecondDates, 0, 'f', 0)
                           .arg(kDateSample));
    if (!st.step()) {
        return false;
    }
    const int dated = st.integer(0);
    const int nanoseconds = st.integer(1);
    // A strict majority decides: out of 100 dated rows, 51 in nanoseconds count as later and 50 do
    // not; with no dated rows the answer is no.
    return dated > 0 && nanoseconds * 2 > dated;
}

QString laterSign(const SqliteDatabase& db, const QSet<QString>& messageColumns) {
    // Date units are checked before the columns, so when both show, the sign reported is the
    // dates.
    if (datesInNanoseconds(db)) {
        return QStringLiteral("dates in nanoseconds since 2001");
    }
    for (const auto& later : kLaterColumns) {
        const QString table = QString::fromLatin1(later.table);
        const QString column = QString::fromLatin1(later.column);
        // The message table's columns were already read by probe and are reused; every other table
        // is queried afresh.
        const bool present = table == QLatin1String("message")
                                 ? messageColumns.contains(column)
                                 : columnsOf(db, table).contains(column);
        if (present) {
            return QStringLiteral("column %1.%2").arg(table, column);
        }
    }
    return {};
}

} // namespace

SystemGenerationProbe::Result SystemGenerationProbe::probe(const QString& databasePath) {
    SqliteDatabase db;
    db.setProblemSink(&SqliteProblemLog::log);
    if (!db.open(databasePath)) {
        return {};
    }
    const QSet<QString> message = columnsOf(db, QStringLiteral("message"));
    // handle_id in message together with a handle table that has columns marks the handle layout,
    // and only this layout is checked for later signs.
    if (message.contains(QStringLiteral("handle_id")) &&
        !columnsOf(db, QStringLiteral("handle")).isEmpty()) {
        const QString later = laterSign(db, message);
        return later.isEmpty() ? Result{QStringLiteral("7"), QString()} : Result{QString(), later};
    }
    // Otherwise group_id together with a group_member table marks the old layout, and the
    // madrid_handle column tells generation 5 from 4.
    if (message.contains(QStringLiteral("group_id")) &&
        !columnsOf(db, QStringLiteral("group_member")).isEmpty()) {
        return {message.contains(QStringLiteral("madrid_handle")) ? QStringLiteral("5")
                                                                  : QStringLiteral("4"),
                QString()};
    }
    // Neither layout matched: the generation is empty and there is no later sign, the same result
    // as a file that does not open.
    return {};
}

// Any other string, including an empty generation, is named the unknown layout.
QString SystemGenerationProbe::layoutName(const QString& generation) {
    if (generation == QStringLiteral("4")) {
        return QStringLiteral("old layout without iMessage columns");
    }
    if (generation == QStringLiteral("5")) {
        return QStringLiteral("old layout with iMessage columns");
    }
    if (generation == QStringLiteral("7")) {
        return QStringLiteral("handle layout");
    }
    return QStringLiteral("unknown layout");
}
