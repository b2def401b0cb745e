/*
 * Checks that the conversation loader reads each generation's message database schema into
 * parallel lists of addresses, group or account ids, and display names. Each test builds a
 * database from an SQL fixture in a sandbox whose version string chooses the schema the loader
 * expects. It loads with lookups that prefix every name with the lookup that answered, then
 * inspects the lists and the log file. Unknown versions, mismatched schemas, missing or unreadable
 * files and views standing in for tables all give empty lists rather than errors.
 */
#include "conversations/ConversationLoader.h"

#include "support/VelmoraLogger.h"
#include "tests/common/TestSandbox.h"

#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using Lists = ConversationLoader::Lists;

// Names tell which lookup answered.
ConversationLoader::NameLookups taggedLookups() {
    // Each prefix names one lookup, so "sms:", "old:" and "im:" in the results show which lookup
    // named each address.
    ConversationLoader::NameLookups lookups;
    lookups.getNameFromAddress = [](const QString& a) {
        return QStringLiteral("sms:") + a;
    };
    lookups.oldGetNameFromAddress = [](const QString& a) {
        return QStringLiteral("old:") + a;
    };
    lookups.getNameFromMadridAddress = [](const QString& a) {
        return QStringLiteral("im:") + a;
    };
    return lookups;
}

struct Loaded {
    // The version picks the schema branch inside the loader. Passing {} for lookups gives empty
    // lookups instead of the tagged ones.
    Loaded(const QString& version, const QString& sql,
           ConversationLoader::NameLookups lookups = taggedLookups())
        : sandbox(version) {
        const QString path = sandbox.root() + QStringLiteral("/sms.db");
        // built is recorded rather than asserted here, so a test can check it with ASSERT while a
        // constructor cannot stop the test.
        built = TestSandbox::buildDatabase(sql, path);
        lists = ConversationLoader(std::move(lookups)).load(path);
    }
    // Reads the logger's file as Latin-1 and splits it by line, so a trailing newline leaves an
    // empty last element. A file that cannot be opened gives an empty list.
    QStringList log() const {
        QFile file(VelmoraLogger::logFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).split(u'\n')
                                              : QStringList();
    }
    TestSandbox sandbox;
    bool built = false;
    Lists lists;
};

QStringList ids(std::initializer_list<const char*> values) {
    QStringList out;
    for (const char* v : values) {
        out.append(QString::fromLatin1(v));
    }
    return out;
}

} // namespace

// Lets failure messages show a QStringList as "[a | b]".
inline void PrintTo(const QStringList& value, std::ostream* os) {
    *os << '[' << value.join(QStringLiteral(" | ")).toStdString() << ']';
}

TEST(ConversationLoader, Generation4ListsGroupMembersWithTheirGroupIdsAndNoIMessage) {
    // Version 4.3.3 makes the loader read the generation-4 group tables.
    Loaded l(QStringLiteral("4.3.3"), QStringLiteral("sms4.sql"));
    ASSERT_TRUE(l.built);
    // The NULL address and the one that is not UTF-8 are left out.
    EXPECT_EQ(l.lists.smsAddressList,
              ids({"+15551230001", "+15551230002", "+15551230003", "+15551239999"}));
    ASSERT_EQ(l.lists.GIDs.size(), 4);
    // An address in two groups lists both ids, and two addresses in one group each repeat its id.
    EXPECT_EQ(l.lists.GIDs[0], ids({"7", "9"}));
    EXPECT_EQ(l.lists.GIDs[1], ids({"11"}));
    EXPECT_EQ(l.lists.GIDs[2], ids({"11"}));
    EXPECT_TRUE(l.lists.GIDs[3].isEmpty()) << "an address without group ids keeps an empty entry";
    EXPECT_TRUE(l.lists.iMessageAddressList.isEmpty());
    EXPECT_TRUE(l.lists.account_ids.isEmpty());
    // Generation 4 names every SMS address through getNameFromAddress.
    EXPECT_EQ(l.lists.names, ids({"sms:+15551230001", "sms:+15551230002", "sms:+15551230003",
                                  "sms:+15551239999"}));
    const QStringList log = l.log();
    EXPECT_TRUE(log.contains(QStringLiteral("DEV:+15551230 has GID:7")));
    // The loaded line is written once per listed address, four times here.
    EXPECT_EQ(log.filter(QStringLiteral("DEV:iOS 5 all SMS gids loaded")).size(), 4);
}

TEST(ConversationLoader, Generation5ListsMadridChatsOnceAndSkipsBadIdentifiers) {
    // Version 5.1.1 reads the madrid chat table for iMessage, which holds each chat once, and logs
    // two kinds of skipped identifier.
    Loaded l(QStringLiteral("5.1.1"), QStringLiteral("sms5.sql"));
    ASSERT_TRUE(l.built);
    EXPECT_EQ(l.lists.smsAddressList, ids({"+447700900123", "+393471234567"}));
    ASSERT_EQ(l.lists.GIDs.size(), 2);
    EXPECT_EQ(l.lists.GIDs[0], ids({"5", "6"}));
    EXPECT_EQ(l.lists.GIDs[1], ids({"6"}));
    EXPECT_EQ(l.lists.iMessageAddressList,
              ids({"anna@example.com", "+447700900123", "chat123456789"}));
    ASSERT_EQ(l.lists.account_ids.size(), 3);
    EXPECT_EQ(l.lists.account_ids[2], ids({"chat123456789"}));
    // SMS names come from getNameFromAddress and iMessage names from getNameFromMadridAddress,
    // with the SMS names first.
    EXPECT_EQ(l.lists.names, ids({"sms:+447700900123", "sms:+393471234567", "im:anna@example.com",
                                  "im:+447700900123", "im:chat123456789"}));
    const QStringList log = l.log();
    EXPECT_TRUE(log.contains(QStringLiteral("SEVERE:iMessage number skip")));
    EXPECT_TRUE(log.contains(QStringLiteral("SEVERE:iMessage number skip 2")));
    EXPECT_TRUE(log.contains(QStringLiteral("DEV:iOS 5 all iMessage contacts loaded")));
}

TEST(ConversationLoader, Generation6SplitsHandlesByServiceIgnoringCase) {
    // Version 6.1.4 splits the handle table by service, and "imessage" in any letter case counts
    // as iMessage.
    Loaded l(QStringLiteral("6.1.4"), QStringLiteral("sms6.sql"));
    ASSERT_TRUE(l.built);
    EXPECT_EQ(l.lists.smsAddressList, ids({"+15551230001", "+15551230002", "+15551230003"}));
    ASSERT_EQ(l.lists.GIDs.size(), 3);
    EXPECT_EQ(l.lists.GIDs[0], ids({"1"}));
    EXPECT_EQ(l.lists.GIDs[2], ids({"5"}));
    // The same number is listed in both sections, each with its own row id; "imessage" counts.
    EXPECT_EQ(l.lists.iMessageAddressList,
              ids({"+15551230001", "anna@example.com", "bob@example.com"}));
    ASSERT_EQ(l.lists.account_ids.size(), 3);
    // Here the ids are handle row ids, so one number in both sections carries two different ids, 1
    // and 2.
    EXPECT_EQ(l.lists.account_ids[0], ids({"2"}));
    EXPECT_EQ(l.lists.account_ids[2], ids({"6"}));
    // On this generation SMS names come from oldGetNameFromAddress; the six names are three SMS
    // names and then three iMessage names.
    EXPECT_EQ(l.lists.names.mid(0, 1), ids({"old:+15551230001"}));
    EXPECT_EQ(l.lists.names.size(), 6);
    EXPECT_EQ(l.lists.names.last(), QStringLiteral("im:bob@example.com"));
    const QStringList log = l.log();
    EXPECT_TRUE(log.contains(QStringLiteral("SEVERE:iMessage number skip")));
    EXPECT_TRUE(log.contains(QStringLiteral("SEVERE:iMessage number skip 2")));
    EXPECT_TRUE(log.contains(QStringLiteral("DEV:Adding ROWID 3")));
}

TEST(ConversationLoader, Generations7And8ReadTheHandleSchema) {
    // The generation 7 and 8 fixtures give the same lists, so the handle-schema path serves both
    // versions.
    for (const auto& [version, sql] :
         {std::pair{"7.1", "sms7.sql"}, std::pair{"8.4", "sms8.sql"}}) {
        Loaded l(QString::fromLatin1(version), QString::fromLatin1(sql));
        ASSERT_TRUE(l.built);
        EXPECT_EQ(l.lists.smsAddressList, ids({"+447700900123"}));
        EXPECT_EQ(l.lists.GIDs, QList<QStringList>{ids({"1"})});
        EXPECT_EQ(l.lists.iMessageAddressList, ids({"+447700900123", "marco@example.it"}));
        EXPECT_EQ(l.lists.account_ids, (QList<QStringList>{ids({"2"}), ids({"3"})}));
    }
}

TEST(ConversationLoader, MissingLookupAnswersWithTheAddress) {
    // Empty lookups leave each name equal to its address: one SMS name and two iMessage names.
    Loaded l(QStringLiteral("6.0"), QStringLiteral("sms7.sql"), {});
    EXPECT_EQ(l.lists.names, ids({"+447700900123", "+447700900123", "marco@example.it"}));
}

TEST(ConversationLoader, UnreadableDatabasesAndUnknownGenerationsGiveEmptyLists) {
    auto expectEmpty = [](const Lists& lists) {
        EXPECT_TRUE(lists.smsAddressList.isEmpty());
        EXPECT_TRUE(lists.GIDs.isEmpty());
        EXPECT_TRUE(lists.iMessageAddressList.isEmpty());
        EXPECT_TRUE(lists.account_ids.isEmpty());
        EXPECT_TRUE(lists.names.isEmpty());
    };
    // 9.0 and 3.1 fall outside the known generations, so even good fixtures give nothing.
    expectEmpty(Loaded(QStringLiteral("9.0"), QStringLiteral("sms6.sql")).lists);
    expectEmpty(Loaded(QStringLiteral("3.1"), QStringLiteral("sms4.sql")).lists);
    // An old-schema file on the handle generations: no handle table.
    expectEmpty(Loaded(QStringLiteral("6.1"), QStringLiteral("sms4.sql")).lists);

    TestSandbox sandbox(QStringLiteral("6.1"));
    const ConversationLoader loader(taggedLookups());
    // A missing file and an empty path also give empty lists, without a database being created.
    expectEmpty(loader.load(sandbox.root() + QStringLiteral("/missing.db")));
    expectEmpty(loader.load(QString()));
    const QString garbage = sandbox.root() + QStringLiteral("/garbage.db");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 2048 bytes that are not a SQLite file must also come back empty.
    file.write(QByteArray(2048, '\x7f'));
    file.close();
    expectEmpty(loader.load(garbage));
}

TEST(ConversationLoader, HandleFileOnGeneration5ListsNothingButReadsNoWrongTable) {
    // The handle-schema file has neither group_member nor madrid_chat.
    Loaded l(QStringLiteral("5.0"), QStringLiteral("sms6.sql"));
    EXPECT_TRUE(l.lists.smsAddressList.isEmpty());
    EXPECT_TRUE(l.lists.iMessageAddressList.isEmpty());
    EXPECT_TRUE(l.log().contains(QStringLiteral("DEV:iOS 5 all iMessage contacts loaded")));
}

TEST(ConversationLoader, SimulatorReadsTheBundledSample) {
    // On the simulator, databasePath finds the sample database that is bundled with the build, and
    // load with no path reads it.
    TestSandbox sandbox(QStringLiteral("6.1"), QStringLiteral("iPhone Simulator"));
    ASSERT_FALSE(ConversationLoader::databasePath().isEmpty())
        << "sms6.db is built with the bundle";
    const Lists lists = ConversationLoader(taggedLookups()).load();
    // In the order SQLite returns them (here the order of the handle table's unique index).
    EXPECT_EQ(lists.smsAddressList, ids({"+16465550199", "+393335550178", "+393405559012",
                                         "+447700900461", "+79165550188"}));
    EXPECT_EQ(lists.GIDs.value(0), ids({"1"}));
    EXPECT_EQ(lists.iMessageAddressList,
              ids({"+393475550123", "+447700900461", "+819055503321", "emily.carter@example.com",
                   "layla.haddad@example.com"}));
    // Ten names: one for each of the five SMS and five iMessage addresses.
    EXPECT_EQ(lists.names.size(), 10);
}

TEST(ConversationLoader, RecursiveViewsInPlaceOfTablesAreRefusedWithAClearMessage) {
    // The fixture puts views that refer to each other where tables should be; the loader lists
    // nothing and writes a log line saying a needed table is a view.
    Loaded l(QStringLiteral("6.1"), QStringLiteral("recursive_views.sql"));
    ASSERT_TRUE(l.built);
    EXPECT_TRUE(l.lists.smsAddressList.isEmpty());
    EXPECT_TRUE(l.lists.iMessageAddressList.isEmpty());
    EXPECT_FALSE(l.log().filter(QStringLiteral("a table it needs is a view")).isEmpty());
}
