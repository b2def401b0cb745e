/*
 * Checks what the conversation list does as it first appears: the clean-up of the data folder,
 * which depends on a marker file and on whether the device is a simulator, the writing of default
 * preferences, and how many table cells the list makes. Each test seeds files in a fresh ListPhone
 * sandbox, resets the shared preferences store so it reads them, calls show(), then inspects the
 * folder, the log lines and the preferences file. CountingList stands in for the list screen to
 * observe its cell requests.
 */
#include "conversations/DefaultPreferences.h"
#include "conversations/RootViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/UserInput.h"
#include "tests/conversations/ListScreenSupport.h"
#include "tests/support/LogReader.h"

#include <QDir>
#include <QFile>
#include <set>

using namespace listtest;

namespace {

// Succeeds only when the file opened and every byte was written; a short write counts as failure,
// and the QFile closes when it goes out of scope.
bool writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Hidden entries are listed too and the result is sorted by name, so it can be compared with a
// literal list in a fixed order.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

bool writePreferences(const QString& folder, const VelmoraPreferences::Dictionary& values) {
    return FileManager::writeFileAtomically(folder + QStringLiteral("/preferences.plist"),
                                            KeyedArchiver::archiveStringDictionary(values));
}

// Empty when the file is missing or cannot be unarchived, which is what the "no file" case of the
// defaults test expects.
std::optional<VelmoraPreferences::Dictionary> storedPreferences(const QString& folder) {
    const auto data = FileManager::readFile(folder + QStringLiteral("/preferences.plist"));
    return data ? KeyedArchiver::unarchiveStringDictionary(*data) : std::nullopt;
}

// Counts the cells the list asks for and the distinct cells it hands out.
class CountingList : public RootViewController {
public:
    // Forwards to the real implementation so the screen behaves as usual, only recording each
    // request, the highest row index in either section and the distinct cell objects returned; a
    // reused cell appears once in the set.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* tableView,
                                                         const IndexPath& indexPath) override {
        ++calls;
        highestRow = std::max(highestRow, indexPath.row());
        auto cell = RootViewController::cellForRowAtIndexPath(tableView, indexPath);
        cells.insert(cell.get());
        return cell;
    }
    int calls = 0;
    int highestRow = 0;
    std::set<const TableViewCell*> cells;
};

} // namespace

// Without the marker file the clean-up removes the PDF, the nested leftovers folder and the
// preferences file, while the log (with its earlier contents) and changelog stay, the entries the
// test name calls log-named.
TEST(RootViewControllerStartup, DeviceWithoutMarkerKeepsOnlyLogNamedEntries) {
    ListPhone phone;
    ASSERT_TRUE(phone.buildDatabase(QStringLiteral("sms6.sql")));
    const QString folder = phone.dataFolder();
    ASSERT_TRUE(writeText(folder + QStringLiteral("/Papyrant.log"), " \nearlier run"));
    ASSERT_TRUE(writeText(folder + QStringLiteral("/changelog"), "kept"));
    ASSERT_TRUE(writeText(folder + QStringLiteral("/message-0.pdf"), "%PDF"));
    ASSERT_TRUE(writePreferences(folder, DefaultPreferences::defaults()));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/leftovers/inner")));
    // Something beside the data folder is never touched.
    const QString outside =
        phone.sandbox.phonePath(QStringLiteral("/var/mobile/Library/notes.txt"));
    ASSERT_TRUE(writeText(outside, "outside"));
    // Reloads the store from the seeded file before the in-memory write, so a maxPages of 5 would
    // show up if it survived; the expected file holds only the defaults.
    ListPhone::resetPreferencesStore();
    VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"))
        ->writeValue(QStringLiteral("5"), QStringLiteral("maxPages"));

    phone.show();
    EXPECT_EQ(entries(folder),
              (QStringList{QStringLiteral("Papyrant.log"), QStringLiteral("changelog"),
                           QStringLiteral("preferences.plist")}));
    EXPECT_TRUE(logLines().contains(QStringLiteral("earlier run")));
    // The deleted preferences file comes back with the defaults.
    EXPECT_EQ(storedPreferences(folder), DefaultPreferences::defaults());
    EXPECT_TRUE(QFile::exists(outside));
}

// With consensus.txt present, only the marker and the log's earlier contents go; the PDF and the
// user's changed preferences stay as they were.
TEST(RootViewControllerStartup, DeviceWithMarkerDeletesMarkerAndLogOnly) {
    ListPhone phone;
    ASSERT_TRUE(phone.buildDatabase(QStringLiteral("sms6.sql")));
    const QString folder = phone.dataFolder();
    ASSERT_TRUE(writeText(folder + QStringLiteral("/consensus.txt"), "OK"));
    ASSERT_TRUE(writeText(folder + QStringLiteral("/Papyrant.log"), " \nearlier run"));
    ASSERT_TRUE(writeText(folder + QStringLiteral("/message-0.pdf"), "%PDF"));
    auto kept = DefaultPreferences::defaults();
    kept[QStringLiteral("maxPages")] = QStringLiteral("5");
    ASSERT_TRUE(writePreferences(folder, kept));
    ListPhone::resetPreferencesStore();

    phone.show();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/consensus.txt")));
    EXPECT_FALSE(logLines().contains(QStringLiteral("earlier run")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/message-0.pdf")));
    EXPECT_EQ(storedPreferences(folder), kept);
}

// Here the files go into the sandbox home rather than the data folder, and no database is built;
// both runs must end with the marker and the earlier log gone and the PDF kept.
TEST(RootViewControllerStartup, SimulatorDeletesMarkerAndLogWhateverTheirState) {
    for (const bool marker : {false, true}) {
        SCOPED_TRACE(marker ? "marker" : "no marker");
        ListPhone phone(QStringLiteral("6.1"), QStringLiteral("iPhone Simulator"));
        const QString home = phone.sandbox.home();
        if (marker) {
            ASSERT_TRUE(writeText(home + QStringLiteral("/consensus.txt"), "OK"));
        }
        ASSERT_TRUE(writeText(home + QStringLiteral("/Papyrant.log"), " \nearlier run"));
        ASSERT_TRUE(writeText(home + QStringLiteral("/message-0.pdf"), "%PDF"));

        phone.show();
        EXPECT_FALSE(QFile::exists(home + QStringLiteral("/consensus.txt")));
        EXPECT_FALSE(logLines().contains(QStringLiteral("earlier run")));
        EXPECT_TRUE(QFile::exists(home + QStringLiteral("/message-0.pdf")));
        // The simulator lists the bundle's sample database.
        EXPECT_FALSE(phone.screen->model().smsAddressList().isEmpty());
    }
}

// The user dictionary starts as a copy of the defaults, so it carries their version entry; only a
// missing file, another version or no version at all leads to the defaults being written.
TEST(RootViewControllerStartup, DefaultsAreWrittenOnlyWhenMissingOrOfAnotherVersion) {
    struct Case {
        const char* name;
        std::optional<VelmoraPreferences::Dictionary> stored;
        bool written;
    };
    auto user = DefaultPreferences::defaults();
    user[QStringLiteral("maxPages")] = QStringLiteral("5");
    user[QStringLiteral("wapreccolor")] = QStringLiteral("1 0 0");
    auto older = user;
    older[QStringLiteral("version")] = QStringLiteral("1.1");
    auto unversioned = user;
    unversioned.remove(QStringLiteral("version"));
    const Case cases[] = {{"no file", std::nullopt, true},
                          {"version 1.1", older, true},
                          {"no version", unversioned, true},
                          {"version 1.2", user, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListPhone phone;
        ASSERT_TRUE(phone.buildDatabase(QStringLiteral("sms6.sql")));
        const QString folder = phone.dataFolder();
        // With the marker the clean-up leaves the preferences file alone.
        ASSERT_TRUE(writeText(folder + QStringLiteral("/consensus.txt"), "OK"));
        if (c.stored) {
            ASSERT_TRUE(writePreferences(folder, *c.stored));
        }
        ListPhone::resetPreferencesStore();
        phone.show();
        // A write replaces the whole file, so the user's maxPages and wapreccolor values are lost
        // in those cases.
        EXPECT_EQ(storedPreferences(folder), c.written ? DefaultPreferences::defaults() : user);
        // The development log line tells a write apart from a kept file that merely equals the
        // defaults.
        EXPECT_EQ(logLines().contains(QStringLiteral("DEV:VelmoraPreferences writeDefaults")),
                  c.written);
    }
}

// 10000 conversations make a first page of 90 SMS rows and 90 iMessage rows plus a trailing blank
// row, counted as 180; the two taps reach base 180, with the blank iMessage row 90 scrolled into
// view between them.
TEST(RootViewControllerStartup, TableCreatesCellsForTheVisibleRowsOfOnePageOnly) {
    ListPhone phone;
    ASSERT_TRUE(phone.buildHandleDatabase(9000, 1000));
    auto screen = phone.show<CountingList>();
    EXPECT_EQ(phone.counter(), QStringLiteral("Threads 180 of 10000"));
    EXPECT_EQ(phone.rowCounts(), (std::vector<int>{90, 91}));
    TableView& table = *screen->addressListTableView();
    ASSERT_TRUE(UserInput::tap(*screen->nextConversations()));
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(1, 90)));
    ASSERT_TRUE(UserInput::tap(*screen->nextConversations()));
    EXPECT_EQ(screen->model().baseIndex(), 180);

    // Rows stay within one page (index 90 at most), and the bounds on distinct cells and on calls
    // show that cells are reused and asked for only as rows come into view, however many
    // conversations there are.
    const auto* counting = static_cast<CountingList*>(screen.get());
    EXPECT_LE(counting->highestRow, 90);
    EXPECT_LE(counting->cells.size(), 16u) << "cells are reused, not made per conversation";
    EXPECT_LE(counting->calls, 60) << "only rows on screen are asked for";
}
