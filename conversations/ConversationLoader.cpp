/*
 * Loads every SMS and iMessage conversation from the message database, choosing its queries by the
 * first character of the system version. Generations 4 and 5 read group_member, and generation 5
 * also reads madrid_chat; generations 6 to 8 read handle, split by service. Three passes run in
 * order into one Lists: SMS addresses, then old-schema group ids, then iMessage. Because of that
 * order, names holds every SMS name before any iMessage name. The address book snapshot and the
 * buffered log scope span the whole load.
 */
#include "conversations/ConversationLoader.h"

#include "engine/MessageDatabaseReader.h"
#include "platform/foundation/ConsoleLog.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SqliteDatabase.h"
#include "platform/foundation/SqliteStatement.h"
#include "platform/messaging/AddressBookMatcher.h"
#include "support/SqliteProblemLog.h"
#include "support/VelmoraLogger.h"

namespace {

void logDev(const QString& line) {
    VelmoraLogger::log(line, Severity::Dev);
}

// Addresses reach the log only in part.
QString logAddress(const QString& address) {
    // A 12-character address logs its first 9 characters; a 3-character one logs 2.
    return address.left(static_cast<qsizetype>(address.size() * 3 / 4));
}

// Only the first character counts, so "10.0" yields '1' and an empty version yields a null QChar;
// neither matches any branch, and every list stays empty.
QChar systemGeneration() {
    const QString version = Device::systemVersion();
    return version.isEmpty() ? QChar() : version.at(0);
}

bool isHandleGeneration(QChar generation) {
    return generation == u'6' || generation == u'7' || generation == u'8';
}

} // namespace

ConversationLoader::ConversationLoader(NameLookups lookups) : lookups_(std::move(lookups)) {
}

QString ConversationLoader::databasePath() {
    return MessageDatabaseReader::databasePath();
}

ConversationLoader::Lists ConversationLoader::load() const {
    return load(databasePath());
}

// A lookup that is not set answers with the address itself.
QString ConversationLoader::name(const NameLookup& lookup, const QString& address) const {
    return lookup ? lookup(address) : address;
}

ConversationLoader::Lists ConversationLoader::load(const QString& path) const {
    // Thousands of conversations are named and logged in a row: the address book is looked at
    // once for all of them, and their log entries reach the file in large writes.
    const AddressBookMatcher::Snapshot people;
    const VelmoraLogger::BufferedScope buffered;
    Lists lists;
    ConsoleLog::write(QStringLiteral("DBPath %1").arg(path));
    ConsoleLog::write(!path.isEmpty() && FileManager::fileExists(path)
                          ? QStringLiteral("DB EXISTS")
                          : QStringLiteral("DB DOESN'T EXIST"));
    SqliteDatabase db;
    db.setProblemSink(&SqliteProblemLog::log);
    // The path and whether the file exists are logged before this, so a failed open still leaves
    // those lines; the lists come back empty.
    if (!db.open(path)) {
        return lists;
    }

    // SMS conversations.
    QChar generation = systemGeneration();
    // A NULL address is skipped before either list grows, keeping names and smsAddressList in
    // step. GIDs is filled in the next pass.
    if (generation == u'5' || generation == u'4') {
        SqliteStatement st(db, QStringLiteral("SELECT DISTINCT address from group_member"));
        while (st.step()) {
            const std::optional<QString> address = st.text(0);
            if (!address) {
                continue;
            }
            lists.names.append(name(lookups_.getNameFromAddress, *address));
            lists.smsAddressList.append(*address);
        }
        logDev(QStringLiteral("iOS 5 all SMS contacts loaded"));
    } else if (isHandleGeneration(generation)) {
        // LIKE in SQLite ignores ASCII case by default, so this excludes 'iMessage' in any letter
        // case. Each row's GIDs entry is its ROWID alone, e.g. ROWID 42 → {"42"}.
        SqliteStatement st(db, QStringLiteral("SELECT id,ROWID from handle WHERE service NOT LIKE "
                                              "'iMessage'"));
        while (st.step()) {
            const std::optional<QString> id = st.text(0);
            if (!id) {
                continue;
            }
            lists.names.append(name(lookups_.oldGetNameFromAddress, *id));
            lists.smsAddressList.append(*id);
            lists.GIDs.append(QStringList{QString::number(st.integer(1))});
        }
    }

    // Group ids of the old schema's SMS conversations, one statement per address.
    generation = systemGeneration();
    if (generation == u'5' || generation == u'4') {
        // One statement is prepared per address. Every address appends a GIDs list, empty if no
        // group matches, so GIDs stays parallel to smsAddressList.
        for (const QString& address : std::as_const(lists.smsAddressList)) {
            SqliteStatement st(db,
                               QStringLiteral("SELECT group_id from group_member where address=?"));
            st.bindText(1, address);
            QStringList groupIds;
            while (st.step()) {
                const std::optional<QString> groupId = st.text(0);
                if (!groupId) {
                    continue;
                }
                groupIds.append(*groupId);
                logDev(QStringLiteral("%1 has GID:%2").arg(logAddress(address), *groupId));
            }
            lists.GIDs.append(groupIds);
            st.finalize();
            logDev(QStringLiteral("iOS 5 all SMS gids loaded"));
        }
    }

    // iMessage conversations.
    generation = systemGeneration();
    // Generation 5 selects chat_identifier twice, so its identifier equals its address. Generation
    // 4 reads no iMessage conversations.
    const bool generation5 = generation == u'5';
    if (generation5 || isHandleGeneration(generation)) {
        SqliteStatement st(
            db,
            generation5
                ? QStringLiteral("SELECT DISTINCT chat_identifier,chat_identifier from madrid_chat")
                : QStringLiteral("SELECT id,ROWID FROM handle WHERE service LIKE 'iMessage'"));
        while (st.step()) {
            // A NULL column and a column that still yields no text are logged differently; in both
            // cases the row adds nothing to any list.
            if (st.isNull(0) || st.isNull(1)) {
                VelmoraLogger::log(QStringLiteral("iMessage number skip"), Severity::Severe);
                continue;
            }
            const std::optional<QString> address = st.text(0);
            const std::optional<QString> identifier = st.text(1);
            if (!address || !identifier) {
                VelmoraLogger::log(QStringLiteral("iMessage number skip 2"), Severity::Severe);
                continue;
            }
            if (!generation5) {
                logDev(QStringLiteral("Adding ROWID %1").arg(*identifier));
            }
            // All three lists grow together, keeping account_ids parallel to iMessageAddressList.
            lists.account_ids.append(QStringList{*identifier});
            lists.iMessageAddressList.append(*address);
            lists.names.append(name(lookups_.getNameFromMadridAddress, *address));
        }
        st.finalize();
        if (generation5) {
            logDev(QStringLiteral("iOS 5 all iMessage contacts loaded"));
        }
    }
    db.close();
    return lists;
}
