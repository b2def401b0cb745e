#include "export/SystemGenerationProbe.h"

#include "export/SqliteDatabase.h"
#include "export/SqliteStatement.h"

#include <QSet>

namespace {

// A missing table yields no rows, so an empty set means the table is absent. Names are lowercased,
// so matching ignores case.
QSet<QString> columnsOf(const SqliteDatabase& db, const QString& table) {
    QSet<QString> columns;
    SqliteStatement st(db.handle(), QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    st.bindText(1, table);
    while (st.step()) {
        if (const auto name = st.text(0)) {
            columns.insert(name->toLower());
        }
    }
    return columns;
}

} // namespace

QString SystemGenerationProbe::generationOf(const QString& databasePath) {
    SqliteDatabase db;
    if (!db.open(databasePath)) {
        return {};
    }
    const QSet<QString> message = columnsOf(db, QStringLiteral("message"));
    // The handle layout is checked first. A message table with both handle_id and group_id, and a
    // handle table, gives "7".
    if (message.contains(QStringLiteral("handle_id")) &&
        !columnsOf(db, QStringLiteral("handle")).isEmpty()) {
        return QStringLiteral("7");
    }
    if (message.contains(QStringLiteral("group_id")) &&
        !columnsOf(db, QStringLiteral("group_member")).isEmpty()) {
        // An old layout gives "5" when message also has madrid_handle, and "4" otherwise.
        return message.contains(QStringLiteral("madrid_handle")) ? QStringLiteral("5")
                                                                 : QStringLiteral("4");
    }
    return {};
}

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
