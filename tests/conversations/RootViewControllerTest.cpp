/*
 * Drives the conversation list screen through simulated taps, typing, row selection and pans in a
 * ListPhone sandbox, checking its layout, its paging by 90 per section, its case-insensitive
 * search, its ticking and the identifiers the recording export factory receives. Databases come
 * either from generated handle rows or from fixture SQL files, and the system version given to
 * ListPhone decides which schema generation the screen expects. The helpers read a page as the two
 * section row counts plus the counter text, and read a row's cell texts after scrolling it into
 * view. Contacts refusal and closing the screen are covered at the end.
 */
#include "conversations/RootViewController.h"

#include "platform/contacts/ABAddressBook.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UserInput.h"
#include "support/VelmoraLocalization.h"
#include "tests/conversations/ListScreenSupport.h"
#include "tests/support/LogReader.h"

#include <functional>

using namespace listtest;

namespace {

// What the user sees of one page: the rows of both sections and the counter.
struct Page {
    // Row counts of section 0 (SMS & MMS) and section 1 (iMessage), in that order.
    std::vector<int> rows;
    // The conversations indicator's text, such as "Threads 100 of 210".
    QString counter;
};

Page page(const ListPhone& phone) {
    return {phone.rowCounts(), phone.counter()};
}

// Used in SCOPED_TRACE so a failing page shows what was on screen; it reads exactly the two
// entries rowCounts returns.
std::string describe(const Page& p) {
    return QStringLiteral("rows %1/%2, \"%3\"")
        .arg(p.rows[0])
        .arg(p.rows[1])
        .arg(p.counter)
        .toStdString();
}

// Texts of a visible row: "name|address".
QString rowText(RootViewController& screen, int section, int row) {
    TableView& table = *screen.addressListTableView();
    UserInput::selectRow(table, IndexPath(section, row)); // scrolls it into view
    // The table hands out only cells on screen, hence the selection first; a blank row reads "|"
    // and a row without a cell gives the placeholder.
    const auto cell = table.cellForRowAtIndexPath(IndexPath(section, row));
    return cell ? cell->textLabel()->text() + u'|' + cell->detailTextLabel()->text()
                : QStringLiteral("<not shown>");
}

bool tapNext(RootViewController& screen) {
    return UserInput::tap(*screen.nextConversations());
}
bool tapPrevious(RootViewController& screen) {
    return UserInput::tap(*screen.previousConversations());
}
// Presses the title bar's right button, the done-style "Go on".
bool tapGoOn(RootViewController& screen) {
    return UserInput::tapBarButton(*screen.titleBar()->topItem()->rightBarButtonItem());
}

} // namespace

// The list's own title, a done-style "Go on", the screen as the title bar's delegate and a
// footer 24 points above the view's bottom edge, where the two list screens differ.
TEST(RootViewController, TitleBarAndFooterAreTheSmsListsOwn) {
    ListPhone phone;
    ASSERT_TRUE(phone.buildHandleDatabase(3, 0));
    auto screen = phone.show();
    const NavigationItem& item = *screen->titleBar()->topItem();
    EXPECT_EQ(item.title(), QStringLiteral("Papyrant"));
    EXPECT_EQ(item.rightBarButtonItem()->style(), BarButtonItemStyle::Done);
    EXPECT_EQ(item.leftBarButtonItem()->style(), BarButtonItemStyle::Bordered);
    EXPECT_EQ(screen->titleBar()->delegate(), static_cast<NavigationBarDelegate*>(screen.get()));
    // The view is built with the application frame (below the status bar).
    const QRectF view = Screen::mainScreen().applicationFrame();
    // The footer starts 24 points above the bottom and is 44 tall, so it reaches 20 points past
    // the view's edge.
    EXPECT_EQ(screen->footerView()->frame(), QRectF(0, view.height() - 24, view.width(), 44));
    // The table starts at 108 and ends 44 points above the view's bottom, 20 points above the
    // footer's top.
    EXPECT_EQ(screen->addressListTableView()->frame(),
              QRectF(0, 108, view.width(), view.height() - 152));
    EXPECT_EQ(phone.counter(), QStringLiteral("Threads 3 of 3"));
}

// With no handles each section still shows one blank row, and neither paging button moves the base
// from 0.
TEST(RootViewController, EmptyDatabaseShowsOneBlankRowPerSectionAndPagesNowhere) {
    ListPhone phone;
    ASSERT_TRUE(phone.buildHandleDatabase(0, 0));
    auto screen = phone.show();
    EXPECT_EQ(phone.rowCounts(), (std::vector<int>{1, 1}));
    EXPECT_EQ(phone.counter(), QStringLiteral("Threads 0 of 0"));
    EXPECT_EQ(rowText(*screen, 0, 0), QStringLiteral("|"));
    ASSERT_TRUE(tapNext(*screen));
    ASSERT_TRUE(tapPrevious(*screen));
    EXPECT_EQ(screen->model().baseIndex(), 0);
    EXPECT_EQ(phone.rowCounts(), (std::vector<int>{1, 1}));
    EXPECT_EQ(screen->addressListTableView()->headerTitleForSection(0),
              QStringLiteral("SMS & MMS"));
    EXPECT_EQ(screen->addressListTableView()->headerTitleForSection(1), QStringLiteral("iMessage"));
}

TEST(RootViewController, PagesTwoHundredSmsAndTenIMessageConversationsByNinety) {
    ListPhone phone;
    ASSERT_TRUE(phone.buildHandleDatabase(200, 10));
    auto screen = phone.show();

    struct Expected {
        std::int64_t base;
        std::vector<int> rows;
        const char* counter;
    };
    // Bases step by 90. Page one holds 90 SMS rows and the 10 iMessage rows plus a blank one; page
    // two holds SMS 91 to 180 and only the blank iMessage row; page three the last 20 SMS. The
    // counter sums each section's conversations up to the end of the page: 90+10, 180+10, 200+10.
    const Expected pages[] = {{0, {90, 11}, "Threads 100 of 210"},
                              {90, {90, 1}, "Threads 190 of 210"},
                              {180, {20, 1}, "Threads 210 of 210"}};
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        if (i > 0) {
            ASSERT_TRUE(tapNext(*screen));
        }
        const Page shown = page(phone);
        SCOPED_TRACE(describe(shown));
        EXPECT_EQ(screen->model().baseIndex(), pages[i].base);
        EXPECT_EQ(shown.rows, pages[i].rows);
        EXPECT_EQ(shown.counter, QString::fromLatin1(pages[i].counter));
    }
    // The last page's first row, and its trailing blank iMessage row.
    EXPECT_EQ(rowText(*screen, 0, 0), QStringLiteral("15550000181|+15550000181"));
    EXPECT_EQ(rowText(*screen, 1, 0), QStringLiteral("|"));

    ASSERT_TRUE(tapNext(*screen)); // nothing further
    EXPECT_EQ(screen->model().baseIndex(), 180);
    ASSERT_TRUE(tapPrevious(*screen));
    ASSERT_TRUE(tapPrevious(*screen));
    ASSERT_TRUE(tapPrevious(*screen)); // already on the first page
    EXPECT_EQ(screen->model().baseIndex(), 0);
    EXPECT_EQ(phone.counter(), QStringLiteral("Threads 100 of 210"));
    // Back on page one, row 9 is the tenth iMessage handle and row 10 the trailing blank.
    EXPECT_EQ(rowText(*screen, 1, 9),
              QStringLiteral("im0000010@example.com|im0000010@example.com"));
    EXPECT_EQ(rowText(*screen, 1, 10), QStringLiteral("|"));
}

// Exactly 90 SMS give 91 rows with the blank at index 90, and Next still moves to base 90, a page
// with no SMS rows; the counter stays at 90.
TEST(RootViewController, ExactlyNinetySmsFillOnePageWithTheTrailingBlankRow) {
    ListPhone phone;
    ASSERT_TRUE(phone.buildHandleDatabase(90, 0));
    auto screen = phone.show();
    EXPECT_EQ(phone.rowCounts(), (std::vector<int>{91, 1}));
    EXPECT_EQ(phone.counter(), QStringLiteral("Threads 90 of 90"));
    EXPECT_EQ(rowText(*screen, 0, 90), QStringLiteral("|"));
    ASSERT_TRUE(tapNext(*screen));
    EXPECT_EQ(screen->model().baseIndex(), 90);
    EXPECT_EQ(phone.rowCounts(), (std::vector<int>{0, 1}));
    EXPECT_EQ(phone.counter(), QStringLiteral("Threads 90 of 90"));
}

TEST(RootViewController, SearchOnALaterPageKeepsThePageAndShowsOnlyBlankRows) {
    ListPhone phone;
    // 200 SMS and 10 iMessage conversations, of which 5 and 2 hold "zoe" in any letter case.
    ASSERT_TRUE(phone.buildHandleDatabase(
        195, 8,
        QStringLiteral("INSERT INTO handle (id, service) VALUES ('Zoe 1', 'SMS'), ('ZOE 2', 'SMS'),"
                       " ('zoe 3', 'SMS'), ('Zoe 4', 'SMS'), ('Zoe 5', 'SMS'),"
                       " ('zoe@example.com', 'iMessage'), ('Zoey@example.com', 'iMessage');\n")));
    auto screen = phone.show();
    ASSERT_TRUE(tapNext(*screen));
    ASSERT_TRUE(tapNext(*screen));
    ASSERT_EQ(screen->model().baseIndex(), 180);
    ASSERT_EQ(phone.counter(), QStringLiteral("Threads 210 of 210"));

    TextField& field = *screen->searchBar()->searchField();
    ASSERT_TRUE(UserInput::typeText(field, QStringLiteral("zoe")));
    // In the order the database returns them (its (id, service) index).
    EXPECT_EQ(
        screen->model().searchedSMSAddressList(),
        (QStringList{QStringLiteral("ZOE 2"), QStringLiteral("Zoe 1"), QStringLiteral("Zoe 4"),
                     QStringLiteral("Zoe 5"), QStringLiteral("zoe 3")}));
    EXPECT_EQ(screen->model().searchediMessageAddressList().size(), 2);
    // The page stays at base 180, where none of the 7 matches fall, so only the blank iMessage row
    // shows; 187 is the base of 180 plus the 7 matches.
    EXPECT_EQ(screen->model().baseIndex(), 180);
    EXPECT_EQ(phone.rowCounts(), (std::vector<int>{0, 1}));
    EXPECT_EQ(phone.counter(), QStringLiteral("Threads 187 of 210"));

    // The first step back to base 90 still shows no matches; the second reaches base 0, where the
    // 5 SMS matches and the 2 iMessage matches with their blank row appear, counted as 7.
    ASSERT_TRUE(tapPrevious(*screen));
    EXPECT_EQ(phone.rowCounts(), (std::vector<int>{0, 1}));
    ASSERT_TRUE(tapPrevious(*screen));
    EXPECT_EQ(phone.rowCounts(), (std::vector<int>{5, 3}));
    EXPECT_EQ(phone.counter(), QStringLiteral("Threads 7 of 210"));
    // The name column reads "Zoe1" for the address "Zoe 1".
    EXPECT_EQ(rowText(*screen, 0, 1), QStringLiteral("Zoe1|Zoe 1"));
    EXPECT_EQ(rowText(*screen, 1, 1), QStringLiteral("zoe@example.com|zoe@example.com"));

    // Clearing the text shows the full lists again on the same page.
    ASSERT_TRUE(UserInput::tap(field));
    // Three backspaces delete "zoe"; the empty text brings back the full lists at the current base
    // of 0.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(UserInput::pressKey(field, Qt::Key_Backspace));
    }
    EXPECT_EQ(screen->searchBar()->text(), QString());
    EXPECT_EQ(phone.rowCounts(), (std::vector<int>{90, 11}));
    EXPECT_EQ(phone.counter(), QStringLiteral("Threads 100 of 210"));
}

// Every case must end with both sections holding just the blank row and the load reaching its end
// log line: no file, a non-SQLite file, a version with no known generation, and a generation-4
// schema under a generation-6 version.
TEST(RootViewController, UnreadableDatabasesShowEmptySections) {
    struct Case {
        const char* name;
        const char* version;
        std::function<bool(ListPhone&)> prepare;
    };
    const Case cases[] = {
        {"missing file", "6.1",
         [](ListPhone&) {
             // ListPhone makes the SMS folder but puts no database in it.
             return true;
         }},
        {"not a database", "6.1",
         [](ListPhone& phone) {
             QFile file(phone.databasePath());
             return file.open(QIODevice::WriteOnly) &&
                    file.write("this is not an SQLite file at all, just text") > 0;
         }},
        {"unknown generation", "9.0",
         [](ListPhone& phone) {
             return phone.buildDatabase(QStringLiteral("sms6.sql"));
         }},
        {"old schema on generation 6", "6.1",
         [](ListPhone& phone) {
             return phone.buildDatabase(QStringLiteral("sms4.sql"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListPhone phone(QString::fromLatin1(c.version));
        ASSERT_TRUE(c.prepare(phone));
        auto screen = phone.show();
        EXPECT_EQ(phone.rowCounts(), (std::vector<int>{1, 1}));
        EXPECT_EQ(phone.counter(), QStringLiteral("Threads 0 of 0"));
        EXPECT_TRUE(logLines().contains(QStringLiteral("loadView End")));
    }
}

// Go on with no ticks shows a one-button warning, calls no export factory and presents nothing.
TEST(RootViewController, GoOnWithNothingTickedShowsTheWarning) {
    ListPhone phone;
    ASSERT_TRUE(phone.buildDatabase(QStringLiteral("sms6.sql")));
    auto screen = phone.show();
    ASSERT_TRUE(tapGoOn(*screen));
    ASSERT_TRUE(alertAppears(QStringLiteral("Warning")));
    AlertView* alert = UserInput::visibleAlert(QStringLiteral("Warning"));
    EXPECT_EQ(alert->message(),
              VelmoraLocalization::sharedInstance()->translationFor(QStringLiteral("ALERT1")));
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_TRUE(pressAlertButton(QStringLiteral("Warning"), QStringLiteral("OK")));
    EXPECT_TRUE(phone.exports.empty());
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST(RootViewController, TickingTwoHandsTheirHandleRowIdsToTheExportScreen) {
    ListPhone phone(QStringLiteral("6.1.4"));
    ASSERT_TRUE(phone.buildDatabase(QStringLiteral("sms6.sql")));
    auto screen = phone.show();
    TableView& table = *screen->addressListTableView();
    // SMS +15551230001 (1), +15551230002 (4), +15551230003 (5); iMessage +15551230001 (2),
    // anna (3), bob (6).
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 1)));
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(1, 2)));
    // Ticking a row twice leaves the selection as it was.
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 0)));
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 0)));
    // The double tick of row 0 cancels out, leaving +15551230002 and bob.
    EXPECT_EQ(screen->model().selectedSMS(), QStringList{QStringLiteral("+15551230002")});
    EXPECT_EQ(screen->model().selectediMessage(), QStringList{QStringLiteral("bob@example.com")});
    EXPECT_EQ(table.cellForRowAtIndexPath(IndexPath(0, 1))->accessoryType(),
              TableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(table.cellForRowAtIndexPath(IndexPath(0, 0))->accessoryType(),
              TableViewCellAccessoryType::None);
    // The blank row ticks nothing.
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(1, 3)));
    EXPECT_EQ(screen->model().selectionCount(), 2);

    // The factory receives each ticked row's handle ROWID as its own inner list (4 for
    // +15551230002, 6 for bob), and the selection is cleared once the export screen is presented.
    ASSERT_TRUE(tapGoOn(*screen));
    ASSERT_EQ(phone.exports.size(), 1u);
    EXPECT_EQ(phone.exports[0].sms, (RootViewController::IdentifierList{{QStringLiteral("4")}}));
    EXPECT_EQ(phone.exports[0].iMessage,
              (RootViewController::IdentifierList{{QStringLiteral("6")}}));
    ASSERT_NE(screen->presentedViewController(), nullptr);
    EXPECT_FALSE(screen->model().hasSelection());
    EXPECT_TRUE(logLines().contains(QStringLiteral("DEV:Selected 2 rows")));

    // Back on the list: same page, no checkmarks.
    screen->dismissViewControllerAnimated(false);
    ASSERT_TRUE(waitUntil([&] { return screen->presentedViewController() == nullptr; }));
    // Returning from the export screen keeps the selection cleared, so the checkmark is gone.
    EXPECT_EQ(table.cellForRowAtIndexPath(IndexPath(0, 1))->accessoryType(),
              TableViewCellAccessoryType::None);
}

// Each selected row contributes one inner list to the identifiers handed over; on generation 5
// that is a single number for SMS and, for iMessage, a chat identifier string instead of a number.
TEST(RootViewController, OldSchemaGenerationsHandOverGroupIdsAndChatIdentifiers) {
    struct Case {
        const char* version;
        const char* fixture;
        IndexPath first;
        IndexPath second;
        RootViewController::IdentifierList sms;
        RootViewController::IdentifierList iMessage;
    };
    const Case cases[] = {
        // Generation 4: every group id of an address, and an address without any.
        {"4.3.3",
         "sms4.sql",
         IndexPath(0, 0),
         IndexPath(0, 3),
         {{QStringLiteral("7"), QStringLiteral("9")}, {}},
         {}},
        {"5.1.1",
         "sms5.sql",
         IndexPath(0, 1),
         IndexPath(1, 2),
         {{QStringLiteral("6")}},
         {{QStringLiteral("chat123456789")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ListPhone phone(QString::fromLatin1(c.version));
        ASSERT_TRUE(phone.buildDatabase(QString::fromLatin1(c.fixture)));
        auto screen = phone.show();
        TableView& table = *screen->addressListTableView();
        ASSERT_TRUE(UserInput::selectRow(table, c.first));
        ASSERT_TRUE(UserInput::selectRow(table, c.second));
        ASSERT_TRUE(tapGoOn(*screen));
        ASSERT_EQ(phone.exports.size(), 1u);
        EXPECT_EQ(phone.exports[0].sms, c.sms);
        EXPECT_EQ(phone.exports[0].iMessage, c.iMessage);
    }
}

TEST(RootViewController, ThreeFingerPanTicksTheSearchResultAndClearsUpward) {
    ListPhone phone;
    ASSERT_TRUE(phone.buildDatabase(QStringLiteral("sms6.sql")));
    auto screen = phone.show();
    TableView& table = *screen->addressListTableView();
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(1, 1))); // anna, ticked by hand
    // Return ends editing while the "555" results stay listed.
    ASSERT_TRUE(UserInput::typeText(*screen->searchBar()->searchField(), QStringLiteral("555")));
    ASSERT_TRUE(UserInput::pressKey(*screen->searchBar()->searchField(), Qt::Key_Return));
    EXPECT_FALSE(screen->isSearching());

    // A three-finger downward pan ticks every search result and keeps anna, ticked earlier, first
    // in the iMessage selection; five rows in all.
    ASSERT_TRUE(UserInput::pan(table, QPointF(100, 40), QPointF(0, 80), 3));
    EXPECT_EQ(screen->model().selectedSMS(),
              (QStringList{QStringLiteral("+15551230001"), QStringLiteral("+15551230002"),
                           QStringLiteral("+15551230003")}));
    EXPECT_EQ(screen->model().selectediMessage(),
              (QStringList{QStringLiteral("anna@example.com"), QStringLiteral("+15551230001")}));
    EXPECT_EQ(table.cellForRowAtIndexPath(IndexPath(0, 2))->accessoryType(),
              TableViewCellAccessoryType::Checkmark);

    // A one-finger drag is no three-finger pan.
    ASSERT_TRUE(UserInput::pan(table, QPointF(100, 120), QPointF(0, -80), 1));
    EXPECT_EQ(screen->model().selectionCount(), 5);
    // The same upward pan with three fingers clears every tick, including the one made by hand.
    ASSERT_TRUE(UserInput::pan(table, QPointF(100, 120), QPointF(0, -80), 3));
    EXPECT_FALSE(screen->model().hasSelection());
}

TEST(RootViewController, ExportAllAddsTheSearchResultToEarlierTicks) {
    ListPhone phone;
    ASSERT_TRUE(phone.buildDatabase(QStringLiteral("sms6.sql")));
    auto screen = phone.show();
    TableView& table = *screen->addressListTableView();
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 0)));
    ASSERT_TRUE(UserInput::typeText(*screen->searchBar()->searchField(), QStringLiteral("ANNA")));
    // A tap while the keyboard is up only closes it.
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(1, 0)));
    EXPECT_FALSE(screen->isSearching());
    EXPECT_TRUE(screen->model().selectediMessage().isEmpty());

    // Export all hands over the earlier tick (ROWID 1) together with the match for "ANNA" (ROWID
    // 3), found regardless of letter case.
    ASSERT_TRUE(UserInput::tap(*screen->exportAll()));
    ASSERT_EQ(phone.exports.size(), 1u);
    EXPECT_EQ(phone.exports[0].sms, (RootViewController::IdentifierList{{QStringLiteral("1")}}));
    EXPECT_EQ(phone.exports[0].iMessage,
              (RootViewController::IdentifierList{{QStringLiteral("3")}}));
}

TEST(RootViewController, RefusedContactsAccessShowsTheWarningOnceTheListIsShown) {
    ListPhone phone(QStringLiteral("7.1.2"));
    ASSERT_TRUE(phone.buildDatabase(QStringLiteral("sms7.sql")));
    ASSERT_TRUE(
        TestSandbox::buildDatabase(QStringLiteral("addressbook.sql"),
                                   phone.sandbox.phonePath(QStringLiteral(
                                       "/var/mobile/Library/AddressBook/AddressBook.sqlitedb"))));
    // The prompt answers with a refusal at once; it is set for the whole process, so the test
    // clears it again at the end.
    ABAddressBook::setAccessPrompt([](const QString&, auto reply) { reply(false); });
    auto screen = phone.show();
    ASSERT_TRUE(alertAppears(ConversationNameLookup::kRefusalTitle));
    EXPECT_EQ(UserInput::visibleAlert(ConversationNameLookup::kRefusalTitle)->message(),
              ConversationNameLookup::kRefusalMessage);
    EXPECT_TRUE(logLines().contains(QStringLiteral("SEVERE:AB DENIED")));
    EXPECT_TRUE(pressAlertButton(ConversationNameLookup::kRefusalTitle, QStringLiteral("OK")));
    // Without access the names are the addresses without "+".
    EXPECT_EQ(screen->model().names().first(), QStringLiteral("447700900123"));
    ABAddressBook::setAccessPrompt({});
}

TEST(RootViewController, GoBackClosesAndReleasesTheList) {
    ListPhone phone;
    ASSERT_TRUE(phone.buildDatabase(QStringLiteral("sms6.sql")));
    std::shared_ptr<BarButtonItem> goBack =
        phone.show()->titleBar()->topItem()->leftBarButtonItem();
    // The test's own reference is dropped so that only the presentation keeps the screen alive;
    // the weak pointer then expires once Go back dismisses it, and ListPhone's destructor finds no
    // screen to dismiss.
    std::weak_ptr<RootViewController> weak = phone.screen;
    phone.screen.reset();
    ASSERT_TRUE(UserInput::tapBarButton(*goBack));
    EXPECT_TRUE(waitUntil([&] { return weak.expired(); }));
    EXPECT_TRUE(logLines().contains(QStringLiteral("RootViewController dealloc")));
    EXPECT_EQ(phone.root->presentedViewController(), nullptr);
}
