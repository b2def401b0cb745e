#include "whatsapp/WhatsappViewController.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UserInput.h"
#include "support/VelmoraLocalization.h"
#include "tests/whatsapp/WhatsappScreenSupport.h"
#include "whatsapp/WhatsappMessagesViewController.h"

#include <gtest/gtest.h>

using wap::Layout;
using wap::ShownPhone;
using wap::WhatsappPhone;

namespace {
QString jid(int i) {
    return QStringLiteral("%1@s.whatsapp.net").arg(1000000000 + i);
}

// Detail texts of every row on the current page, that is, each chat's JID before the at sign.
QStringList shownNumbers(WhatsappViewController& list) {
    TableView& table = *list.theTableView();
    QStringList numbers;
    for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
        // The data source's cell: the table keeps only the cells in sight.
        numbers << list.cellForRowAtIndexPath(&table, IndexPath(0, row))->detailTextLabel()->text();
    }
    return numbers;
}

// Taps the field, types and presses Return, then asserts that search mode has ended. A failed
// assertion returns only from this helper, not from the calling test.
void search(WhatsappViewController& list, const QString& text) {
    TextField& field = *list.searchBar()->searchField();
    ASSERT_TRUE(UserInput::tap(field));
    ASSERT_TRUE(UserInput::typeText(field, text));
    ASSERT_TRUE(UserInput::pressKey(field, Qt::Key_Return));
    ASSERT_FALSE(list.isSearching());
}

// One list per JID, the shape that guids() on the export screen is compared against.
QList<QStringList> entries(const QStringList& jids) {
    QList<QStringList> result;
    for (const QString& j : jids) {
        result.append(QStringList{j});
    }
    return result;
}
} // namespace

// "Whatsapp" as title, a bordered "Go on", no title bar delegate, a footer on the view's last 44
// points and a counter that stays empty: where the two list screens differ.
TEST(WhatsappViewController, TitleBarFooterAndCounterAreTheWhatsappListsOwn) {
    // The table's frame starts at y 108 and is 152 points shorter than the view: 108 above it and
    // the 44-point footer below it.
    ShownPhone phone(QStringLiteral("8.1"));
    phone.placeStore(Layout::DataDocuments);
    auto list = phone.present(std::make_shared<WhatsappViewController>());
    const NavigationItem& item = *list->navBar()->topItem();
    EXPECT_EQ(item.title(), QStringLiteral("Whatsapp"));
    EXPECT_EQ(item.rightBarButtonItem()->style(), BarButtonItemStyle::Bordered);
    EXPECT_EQ(list->navBar()->delegate(), nullptr);
    const QRectF view = list->view()->bounds();
    EXPECT_EQ(list->footerView()->frame(), QRectF(0, view.height() - 44, view.width(), 44));
    EXPECT_EQ(list->theTableView()->frame(), QRectF(0, 108, view.width(), view.height() - 152));
    // Even after a tap on Next, the counter label stays empty.
    ASSERT_TRUE(UserInput::tap(*list->nextConversations()));
    EXPECT_TRUE(list->conversationsIndicator()->text().isEmpty());
}

// The fixture store has three chats. Row 1 shows "222-333", the part of its JID before '@'. Row
// 2's JID "noat" has no at sign, so it is shown whole, next to an empty name.
TEST(WhatsappViewController, ShowsTheStoresChatsWithNameAndNumberBeforeTheAtSign) {
    ShownPhone phone(QStringLiteral("8.1"));
    phone.placeStore(Layout::DataDocuments);
    auto list = phone.present(std::make_shared<WhatsappViewController>());
    // The data container is the folder that holds Documents/ChatStorage.sqlite.
    EXPECT_EQ(list->whatsAppDir(), phone.container(Layout::DataDocuments));
    TableView& table = *list->theTableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 3);
    const auto cell = table.cellForRowAtIndexPath(IndexPath(0, 1));
    EXPECT_EQ(cell->textLabel()->text(), QStringLiteral("Book club"));
    EXPECT_EQ(cell->detailTextLabel()->text(), QStringLiteral("222-333"));
    EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("WhatsappChatCell"));
    const auto noAt = table.cellForRowAtIndexPath(IndexPath(0, 2));
    EXPECT_EQ(noAt->textLabel()->text(), QString());
    EXPECT_EQ(noAt->detailTextLabel()->text(), QStringLiteral("noat"));
    EXPECT_EQ(list->navBar()->topItem()->title(), QStringLiteral("Whatsapp"));
}

TEST(WhatsappViewController, MissingOrDamagedStoreGivesAnEmptyList) {
    {
        ShownPhone phone(QStringLiteral("8.1"));
        auto list = phone.present(std::make_shared<WhatsappViewController>());
        EXPECT_EQ(list->whatsAppDir(), QStringLiteral("NA"));
        EXPECT_EQ(list->theTableView()->numberOfRowsInSection(0), 0);
        EXPECT_TRUE(UserInput::tap(*list->exportAll()));
        EXPECT_TRUE(pressAlertButton(QStringLiteral("Warning"), QStringLiteral("OK")));
    }
    {
        // A 7.0 phone uses the Applications layout. The store there holds 40 bytes that begin like
        // an SQLite header and are garbage after that, and the list must still come up empty.
        ShownPhone phone(QStringLiteral("7.0"));
        const QString store =
            WhatsappPhone::storeIn(Layout::Applications, phone.container(Layout::Applications));
        QDir().mkpath(QFileInfo(store).path());
        QFile junk(store);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("SQLite format 3\0 but damaged afterwards", 40);
        junk.close();
        auto list = phone.present(std::make_shared<WhatsappViewController>());
        EXPECT_EQ(list->theTableView()->numberOfRowsInSection(0), 0);
    }
}

// 120 chats at 50 per page give pages of 50, 50 and 20 rows.
TEST(WhatsappViewController, PagesSearchesAndTicksOnTheShownPage) {
    ShownPhone phone(QStringLiteral("8.1"));
    phone.placeStore(Layout::AppGroup,
                     phone.sqlFile(QStringLiteral("chats.sql"), wap::chatsSql(120)));
    auto list = phone.present(std::make_shared<WhatsappViewController>());
    TableView& table = *list->theTableView();
    EXPECT_EQ(table.numberOfRowsInSection(0), 50);
    ASSERT_TRUE(UserInput::tap(*list->nextConversations()));
    EXPECT_EQ(table.numberOfRowsInSection(0), 50);
    // Row 3 of page 2 is the chat with index 53.
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 3)));
    // Chats are numbered from 1, so list index 53 is jid(54).
    EXPECT_EQ(list->model().selectedConversationsList(), QStringList{jid(54)});
    EXPECT_EQ(table.cellForRowAtIndexPath(IndexPath(0, 3))->accessoryType(),
              TableViewCellAccessoryType::Checkmark);
    ASSERT_TRUE(UserInput::tap(*list->nextConversations()));
    EXPECT_EQ(table.numberOfRowsInSection(0), 20);
    ASSERT_TRUE(UserInput::tap(*list->nextConversations()));
    EXPECT_EQ(table.numberOfRowsInSection(0), 20) << "Next on the last page does nothing";
    // This goes back to page 2 before the search, so the search starts from a page past the first.
    ASSERT_TRUE(UserInput::tap(*list->previousConversations()));

    // On page 2 a search with fewer than 51 matches shows an empty page; Previous shows them.
    search(*list, QStringLiteral("Chat 11"));
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
    ASSERT_TRUE(UserInput::tap(*list->previousConversations()));
    // "Chat 11" matches Chat 11 and Chat 110 to Chat 119, which makes 11 rows, all on page 1.
    EXPECT_EQ(shownNumbers(*list).size(), 11);
    EXPECT_EQ(shownNumbers(*list).first(), QStringLiteral("1000000011"));

    // A second tap on a ticked row unticks it.
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 0)));
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 0)));
    // After the tick and untick, the selection holds jid(54) again. That tick, made on page 2
    // before the search, survives both paging and searching.
    EXPECT_EQ(list->model().selectedConversationsList(), QStringList{jid(54)});
}

// "Chat 5" among 60 chats matches Chat 5 and Chat 50 to 59, 11 chats. A three-finger pan down
// selects them, the sideways pan adds none twice, a pan up clears them, and a one-finger pan
// selects nothing.
TEST(WhatsappViewController, ThreeFingerPanSelectsTheSearchResultOrClearsTheSelection) {
    ShownPhone phone(QStringLiteral("8.1"));
    phone.placeStore(Layout::DataDocuments,
                     phone.sqlFile(QStringLiteral("c.sql"), wap::chatsSql(60)));
    auto list = phone.present(std::make_shared<WhatsappViewController>());
    TableView& table = *list->theTableView();
    search(*list, QStringLiteral("Chat 5"));
    ASSERT_TRUE(UserInput::pan(table, QPointF(100, 100), QPointF(0, 60), 3));
    ASSERT_TRUE(UserInput::pan(table, QPointF(100, 100), QPointF(40, 0), 3));
    EXPECT_EQ(list->model().selectedConversationsList().size(), 11) << "nothing twice";
    ASSERT_TRUE(UserInput::pan(table, QPointF(100, 200), QPointF(0, -60), 3));
    EXPECT_TRUE(list->model().selectedConversationsList().isEmpty());
    ASSERT_TRUE(UserInput::pan(table, QPointF(100, 100), QPointF(0, 60), 1));
    EXPECT_TRUE(list->model().selectedConversationsList().isEmpty()) << "one finger scrolls";
}

// With nothing ticked, Go on shows a Warning and presents no screen.
TEST(WhatsappViewController, GoOnHandsTheTickedChatsInTickOrderToTheExportScreen) {
    ShownPhone phone(QStringLiteral("8.1"));
    const QString store = phone.placeStore(
        Layout::DataDocuments, phone.sqlFile(QStringLiteral("c.sql"), wap::chatsSql(60)));
    auto list = phone.present(std::make_shared<WhatsappViewController>());
    TableView& table = *list->theTableView();
    const BarButtonItem& goOn = *list->navBar()->topItem()->rightBarButtonItem();

    ASSERT_TRUE(UserInput::tapBarButton(goOn));
    ASSERT_TRUE(pressAlertButton(QStringLiteral("Warning"), QStringLiteral("OK")));
    EXPECT_EQ(list->presentedViewController(), nullptr);

    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 7)));
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 2)));
    ASSERT_TRUE(UserInput::tapBarButton(goOn));
    auto exportScreen =
        std::dynamic_pointer_cast<WhatsappMessagesViewController>(list->presentedViewController());
    ASSERT_NE(exportScreen, nullptr);
    // The JIDs arrive in the order they were ticked (row 7, then row 2), not in list order.
    EXPECT_EQ(exportScreen->guids(), entries({jid(8), jid(3)}));
    EXPECT_TRUE(exportScreen->gids().isEmpty());
    EXPECT_EQ(exportScreen->wapDBPath(), store);
    // Handing the chats over clears the selection.
    EXPECT_TRUE(list->model().selectedConversationsList().isEmpty());
    exportScreen->dismissMe();
    // The dismissal is awaited before the next tick, because presentedViewController is still set
    // right after dismissMe.
    ASSERT_TRUE(waitUntil([&] { return list->presentedViewController() == nullptr; }));

    // EXPORT ALL with a search: the chats ticked before it, then the search result.
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 40)));
    search(*list, QStringLiteral("Chat 2"));
    ASSERT_TRUE(UserInput::tap(*list->exportAll()));
    exportScreen =
        std::dynamic_pointer_cast<WhatsappMessagesViewController>(list->presentedViewController());
    ASSERT_NE(exportScreen, nullptr);
    QStringList expected{jid(41), jid(2)};
    for (int i = 20; i <= 29; ++i) {
        expected << jid(i);
    }
    EXPECT_EQ(exportScreen->guids(), entries(expected));
}
