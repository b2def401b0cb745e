/*
 * Checks the conversation list model: its paging counters, search, selection ticks and the
 * identifier lists it hands over. The lists helper builds loader output with one group-id list per
 * SMS address, one account-id list per iMessage address, and a single names list with the SMS
 * names first and the iMessage names after. Ticks are kept by address and turned back into
 * identifiers by finding the address in the current lists. A tick whose address is no longer
 * listed is logged and dropped.
 */
#include "conversations/ConversationListModel.h"

#include "tests/common/TestSandbox.h"
#include "tests/support/LogReader.h"

#include <gtest/gtest.h>

namespace {

// Builds prefix0, prefix1 and so on; a count of zero gives an empty list.
QStringList numbered(const QString& prefix, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) {
        out << prefix + QString::number(i);
    }
    return out;
}

// SMS addresses s0.., iMessage addresses i0..; the name of each is its address in capitals.
ConversationLoader::Lists lists(const QStringList& sms, const QStringList& iMessage) {
    ConversationLoader::Lists l;
    l.smsAddressList = sms;
    l.iMessageAddressList = iMessage;
    for (const QString& a : sms) {
        l.GIDs.append(QStringList{QStringLiteral("g:") + a});
        l.names.append(a.toUpper());
    }
    for (const QString& a : iMessage) {
        l.account_ids.append(QStringList{QStringLiteral("a:") + a});
        l.names.append(a.toUpper());
    }
    return l;
}

} // namespace

// In these cases each next-page press moves baseIndex by 90: one press gives 90, two give 180.
// With 5 SMS and 200 iMessage threads, two presses reach the end and shownThreads is 205, the
// total of both lists. The last field holds the rows of the SMS section then the iMessage section.
TEST(ConversationListModel, CounterAddsShortListsWholeAndLongOnesByThePage) {
    struct Case {
        int sms;
        int iMessage;
        int pages; // next-page presses
        std::int64_t base;
        std::int64_t shown;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {5, 200, 1, 90, 185, {0, 91}}, // the SMS list ended before the page: counted whole
        {5, 200, 2, 180, 205, {0, 21}},
        {90, 90, 1, 90, 90, {1, 1}}, // both lists end at the page start
        {91, 0, 1, 90, 91, {1, 1}},
    };
    for (const Case& c : cases) {
        ConversationListModel model;
        model.setLists(
            lists(numbered(QStringLiteral("s"), c.sms), numbered(QStringLiteral("i"), c.iMessage)));
        for (int p = 0; p < c.pages; ++p) {
            // Each press must report that a further page was presented, since every case asks only
            // for presses that reach existing threads.
            EXPECT_TRUE(model.presentNextThreads());
        }
        SCOPED_TRACE(testing::Message() << c.sms << " SMS, " << c.iMessage << " iMessage");
        EXPECT_EQ(model.baseIndex(), c.base);
        EXPECT_EQ(model.shownThreads(), c.shown);
        EXPECT_EQ(model.totalThreads(), c.sms + c.iMessage);
        EXPECT_EQ(
            (std::vector<int>{model.numberOfRowsInSection(0), model.numberOfRowsInSection(1)}),
            c.rows);
    }
}

// "rossi" matches both names in any case, one in each section, so SMS results come first. "X.ORG"
// matches the two addresses ending in x.org and no name. A null search brings back every name.
TEST(ConversationListModel, SearchMatchesAddressOrNameIgnoringCaseSmsFirst) {
    ConversationListModel model;
    auto l = lists({QStringLiteral("+39 333"), QStringLiteral("bob@x.org")},
                   {QStringLiteral("anna@x.org"), QStringLiteral("+39 333")});
    l.names = QStringList{QStringLiteral("Maria ROSSI"), QStringLiteral("Bob"),
                          QStringLiteral("Anna"), QStringLiteral("Maria Rossi")};
    model.setLists(l);
    model.search(QStringLiteral("rossi"));
    EXPECT_EQ(model.searchedSMSAddressList(), QStringList{QStringLiteral("+39 333")});
    EXPECT_EQ(model.searchediMessageAddressList(), QStringList{QStringLiteral("+39 333")});
    EXPECT_EQ(model.searchedNames(),
              (QStringList{QStringLiteral("Maria ROSSI"), QStringLiteral("Maria Rossi")}));
    model.search(QStringLiteral("X.ORG"));
    EXPECT_EQ(model.searchedNames(), (QStringList{QStringLiteral("Bob"), QStringLiteral("Anna")}));
    // Section 1 is the iMessage section, so its first row after the "X.ORG" search is that
    // address's name.
    EXPECT_EQ(model.rowAt(1, 0).name, QStringLiteral("Anna"));
    model.search(QString());
    EXPECT_EQ(model.searchedNames(), l.names);
}

TEST(ConversationListModel, AddressListedTwiceHandsOverItsFirstEntryPerTick) {
    TestSandbox sandbox;
    ConversationListModel model;
    // The first and third SMS entries share one address but have their own group ids, 1 and 3.
    auto l = lists({QStringLiteral("dup"), QStringLiteral("other"), QStringLiteral("dup")}, {});
    l.GIDs = {{QStringLiteral("1")}, {QStringLiteral("2")}, {QStringLiteral("3")}};
    model.setLists(l);
    model.addSelection(0, QStringLiteral("dup"));
    // Both rows of the address count as ticked.
    EXPECT_NE(model.indexOfSelection(0, model.rowAt(0, 2).key), -1);
    model.selectAllShown();
    // Select-all lists the shared address once, not once per row.
    EXPECT_EQ(model.selectedSMS(), (QStringList{QStringLiteral("dup"), QStringLiteral("other")}));
    model.addSMSSelection(QStringLiteral("dup"));
    const auto handed = model.identifierLists();
    // The extra tick of the duplicate address hands over group id 1, from its first entry, never
    // 3.
    EXPECT_EQ(
        handed.sms,
        (QList<QStringList>{{QStringLiteral("1")}, {QStringLiteral("2")}, {QStringLiteral("1")}}));
    EXPECT_TRUE(handed.iMessage.isEmpty());
}

TEST(ConversationListModel, TickNoLongerListedIsLoggedAndSkipped) {
    TestSandbox sandbox;
    FileManager::createDirectory(sandbox.home());
    ConversationListModel model;
    model.setLists(lists({QStringLiteral("s0")}, {QStringLiteral("i0")}));
    // "gone" is not listed, and "I0" differs from "i0" only by letter case, so both are rejected
    // and each writes the same log line.
    model.addSMSSelection(QStringLiteral("gone"));
    model.addiMessageSelection(QStringLiteral("I0")); // letter case counts
    model.addiMessageSelection(QStringLiteral("i0"));
    const auto handed = model.identifierLists();
    EXPECT_TRUE(handed.sms.isEmpty());
    EXPECT_EQ(handed.iMessage, QList<QStringList>{{QStringLiteral("a:i0")}});
    // The log line appears exactly twice, once for each rejected tick.
    EXPECT_EQ(logLines().filter(QStringLiteral("DEV:DAMN SMS -1")).size(), 2);

    // A load empties the selection.
    model.clearForLoad();
    EXPECT_FALSE(model.hasSelection());
}
