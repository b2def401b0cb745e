/*
 * Answers region questions from a map filled on the first call, from every handle row with a
 * non-empty country, read in ROWID order; later calls only look the address up and give an empty
 * string when it is absent.
 */
#include "engine/HandleRegions.h"

#include "platform/foundation/SqliteDatabase.h"
#include "platform/foundation/SqliteStatement.h"
#include "support/SqliteProblemLog.h"

#include <utility>

HandleRegions::HandleRegions(QString databasePath) : databasePath_(std::move(databasePath)) {
}

QString HandleRegions::regionFor(const QString& address) {
    if (!regions_) {
        // The map is emplaced before opening, so a database that fails to open leaves it empty and
        // is never tried again.
        regions_.emplace();
        SqliteDatabase db;
        db.setProblemSink(&SqliteProblemLog::log);
        if (db.open(databasePath_)) {
            SqliteStatement st(db,
                               QStringLiteral("SELECT id,country FROM handle WHERE country IS NOT "
                                              "NULL AND country <> '' ORDER BY ROWID"));
            while (st.step()) {
                const std::optional<QString> id = st.text(0);
                const std::optional<QString> country = st.text(1);
                // One address has a handle per service; the first that recorded a region wins.
                if (id && country && !regions_->contains(*id)) {
                    regions_->insert(*id, *country);
                }
            }
        }
    }
    return regions_->value(address);
}
