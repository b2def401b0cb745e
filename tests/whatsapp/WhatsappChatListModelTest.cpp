#include "whatsapp/WhatsappChatListModel.h"

#include <gtest/gtest.h>

namespace {
QList<WhatsappChatListModel::ChatEntry> chats(int n) {
    QList<WhatsappChatListModel::ChatEntry> list;
    for (int i = 0; i < n; ++i) {
        list.append(
            {QStringLiteral("%1@s.whatsapp.net").arg(1000 + i), QStringLiteral("Chat %1").arg(i)});
    }
    return list;
}

// Rows per page while paging forward until Next no longer moves.
std::vector<int> pages(WhatsappChatListModel& model) {
    std::vector<int> rows{model.numberOfRows()};
    while (model.presentNextThreads()) {
        rows.push_back(model.numberOfRows());
    }
    return rows;
}
} // namespace

TEST(WhatsappChatListModel, PagesFiftyRowsAtATime) {
    WhatsappChatListModel model;
    model.setConversations(chats(120));
    EXPECT_EQ(pages(model), (std::vector<int>{50, 50, 20}));
    EXPECT_EQ(model.baseIndex(), 100);
    EXPECT_FALSE(model.presentNextThreads()) << "Next on the last page does nothing";

    model.setConversations(chats(100));
    model.setBaseIndex(0);
    EXPECT_EQ(pages(model), (std::vector<int>{50, 50, 0})) << "exactly 100 leads to an empty page";
    EXPECT_TRUE(model.presentPreviousThreads());
    EXPECT_EQ(model.numberOfRows(), 50);
    EXPECT_TRUE(model.presentPreviousThreads());
    EXPECT_FALSE(model.presentPreviousThreads());
    EXPECT_EQ(model.baseIndex(), 0);
}

TEST(WhatsappChatListModel, SearchKeepsThePageAndMatchesJidOrNameIgnoringCase) {
    WhatsappChatListModel model;
    model.setConversations(chats(120));
    model.presentNextThreads();
    model.search(QStringLiteral("CHAT 1")); // Chat 1, 10-19, 100-119: 31 matches
    EXPECT_EQ(model.searchedConversationsList().size(), 31);
    EXPECT_EQ(model.numberOfRows(), 0) << "page 2 of a shorter result is empty";
    EXPECT_FALSE(model.entryAt(0).has_value());
    model.presentPreviousThreads();
    EXPECT_EQ(model.numberOfRows(), 31);
    EXPECT_EQ(model.entryAt(1)->name, QStringLiteral("Chat 10"));
    model.search(QStringLiteral("1005@"));
    ASSERT_EQ(model.numberOfRows(), 1);
    EXPECT_EQ(model.entryAt(0)->number, QStringLiteral("1005@s.whatsapp.net"));
    model.search(QString());
    EXPECT_EQ(model.searchedConversationsList().size(), 120);
}

TEST(WhatsappChatListModel, SelectionKeepsTickOrderAndAddsNothingTwice) {
    WhatsappChatListModel model;
    model.setConversations(chats(120));
    model.addSelection(QStringLiteral("1053@s.whatsapp.net"));
    model.addSelection(QStringLiteral("1002@s.whatsapp.net"));
    model.search(QStringLiteral("Chat 11"));
    model.selectAllShown();
    model.selectAllShown();
    EXPECT_EQ(
        model.selectedConversationsList(),
        (QStringList{QStringLiteral("1053@s.whatsapp.net"), QStringLiteral("1002@s.whatsapp.net"),
                     QStringLiteral("1011@s.whatsapp.net"), QStringLiteral("1110@s.whatsapp.net"),
                     QStringLiteral("1111@s.whatsapp.net"), QStringLiteral("1112@s.whatsapp.net"),
                     QStringLiteral("1113@s.whatsapp.net"), QStringLiteral("1114@s.whatsapp.net"),
                     QStringLiteral("1115@s.whatsapp.net"), QStringLiteral("1116@s.whatsapp.net"),
                     QStringLiteral("1117@s.whatsapp.net"), QStringLiteral("1118@s.whatsapp.net"),
                     QStringLiteral("1119@s.whatsapp.net")}));
    model.removeSelection(QStringLiteral("1002@s.whatsapp.net"));
    model.addSelection(QStringLiteral("gone@s.whatsapp.net"));
    const QStringList jids = model.exportJids();
    EXPECT_EQ(jids.size(), 12) << "a JID the list lacks is left out";
    EXPECT_EQ(jids.first(), QStringLiteral("1053@s.whatsapp.net"));
    EXPECT_EQ(model.indexOfSelection(QStringLiteral("1011@s.whatsapp.net")), 1);
    EXPECT_EQ(model.originalIndexOfSelection(QStringLiteral("1011@s.whatsapp.net")), 11);
    EXPECT_EQ(model.originalIndexOfSelection(QStringLiteral("gone@s.whatsapp.net")), -1);
}
