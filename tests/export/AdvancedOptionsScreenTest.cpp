/*
 * Exercises the advanced options screen through OptionsScreenFixture. The tests cover opening it
 * from the export screen, its seven rows with translated titles and accessories, and the values it
 * shows. They also check what pressing Done stores in the preferences and their file, and which
 * rows push a colour chooser onto the navigation container. In these tests edits reach the stored
 * preferences only on Done; stored() reads the preferences back and storedFile() reads the written
 * file.
 */
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "tests/export/OptionsScreenFixture.h"

namespace {
// Turns a UTF-8 literal into a QString.
QString s(const char* text) {
    return QString::fromUtf8(text);
}
} // namespace

TEST_F(OptionsScreenFixture, OptionsShowTheStoredValuesAndDoneWritesThemBackUnchanged) {
    openExportScreen();
    AdvancedOptionsViewController* options = openOptions();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->navC(), container);
    EXPECT_EQ(options->title(), tr("Other options"));
    EXPECT_EQ(container->navigationBar()->tintColor(), Color(0.0, 0.3, 0.8, 0.5));

    TableView& table = *options->optionsTableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 7);
    EXPECT_EQ(table.headerTitleForSection(0), tr("Options(2)"));
    // Row 5 has no subtitle key of its own and shows the one of row 4.
    const struct {
        const char* title;
        const char* subtitle;
        View* accessory;
    } rows[] = {{"MPPP", "MPPPS", options->maxPagesFieldView()},
                {"PFN", "PFNS", options->sequencePrefixFieldView()},
                {"SRC", "SRCS", nullptr},
                {"SSC", "SSCS", nullptr},
                {"iRC", "iRCS", nullptr},
                {"iSC", "iRCS", nullptr},
                {"RAT", "RATS", options->rtlSwitch()}};
    // Rows with their own accessory view (the two text fields and the switch) show no disclosure
    // indicator, while the four colour rows show one.
    for (int row = 0; row < 7; ++row) {
        auto cell = table.cellForRowAtIndexPath(IndexPath(0, row));
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->reuseIdentifier(), s("AdvancedOptionsCell"));
        EXPECT_EQ(cell->textLabel()->text(), tr(rows[row].title)) << row;
        EXPECT_EQ(cell->detailTextLabel()->text(), tr(rows[row].subtitle)) << row;
        EXPECT_EQ(cell->accessoryView().get(), rows[row].accessory) << row;
        EXPECT_EQ(cell->accessoryType(), rows[row].accessory
                                             ? TableViewCellAccessoryType::None
                                             : TableViewCellAccessoryType::DisclosureIndicator)
            << row;
    }
    // Values shown before anything is edited: a page limit of 200, the prefix "message" and the
    // switch off.
    EXPECT_EQ(options->maxPagesFieldView()->text(), s("200"));
    EXPECT_EQ(options->sequencePrefixFieldView()->text(), s("message"));
    EXPECT_FALSE(options->rtlSwitch()->isOn());

    // The stored values are written again, and the file stays a readable archive.
    VelmoraPreferences::sharedPreferences(s("Papyrant"))->writeValue(s("x"), s("RTL"));
    ASSERT_TRUE(pressDone(*options));
    EXPECT_EQ(stored("sequencePrefix"), s("message"));
    EXPECT_EQ(stored("maxPages"), s("200"));
    EXPECT_EQ(stored("RTL"), s("0"));
    const QJsonObject file = storedFile();
    EXPECT_EQ(file.value(s("sequencePrefix")).toString(), s("message"));
    EXPECT_EQ(file.value(s("maxPages")).toString(), s("200"));
    EXPECT_EQ(file.value(s("RTL")).toString(), s("0"));
    // Done adds no keys: the file holds as many keys as the installed defaults.
    EXPECT_EQ(file.size(), installDefaults().size());
}

TEST_F(OptionsScreenFixture, DoneKeepsAnEmptiedPrefixAndStoresThePageLimitAsTyped) {
    openExportScreen();
    AdvancedOptionsViewController* options = openOptions();
    ASSERT_NE(options, nullptr);
    TextField& prefix = *options->sequencePrefixFieldView();
    TextField& pages = *options->maxPagesFieldView();

    // Typing nothing only focuses the prefix field; the seven backspaces then remove the seven
    // letters of "message".
    ASSERT_TRUE(UserInput::typeText(prefix, QString()));
    for (int i = 0; i < 7; ++i) {
        UserInput::pressKey(prefix, Qt::Key_Backspace);
    }
    EXPECT_TRUE(prefix.text().isEmpty());
    // Clicking the next field moves the keyboard there; Return only closes it.
    ASSERT_TRUE(UserInput::typeText(pages, s("ten")));
    EXPECT_FALSE(prefix.isFirstResponder());
    ASSERT_TRUE(UserInput::pressKey(pages, Qt::Key_Return));
    EXPECT_FALSE(pages.isFirstResponder());
    // Nothing is stored before Done, neither the typed page limit nor the toggled switch.
    EXPECT_EQ(stored("maxPages"), s("200"));
    ASSERT_TRUE(UserInput::toggle(*options->rtlSwitch()));
    EXPECT_EQ(stored("RTL"), s("0"));

    // Typed values outlive a visit to the colour chooser.
    ASSERT_NE(openRow(*options, 2), nullptr);
    ASSERT_TRUE(goBack());
    ASSERT_TRUE(waitUntil([&] { return container->viewControllers().size() == 1; }));
    // The typed letters were appended to the existing "200".
    EXPECT_EQ(pages.text(), s("200ten"));

    ASSERT_TRUE(pressDone(*options));
    // The emptied prefix leaves the stored "message" in place, while the page limit is stored as
    // raw text with no check that it is a number.
    EXPECT_EQ(stored("sequencePrefix"), s("message"));
    EXPECT_EQ(stored("maxPages"), s("200ten"));
    EXPECT_EQ(stored("RTL"), s("1"));
    EXPECT_EQ(storedFile().value(s("maxPages")).toString(), s("200ten"));

    // A new options screen shows what is stored now.
    options = openOptions();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->maxPagesFieldView()->text(), s("200ten"));
    EXPECT_TRUE(options->rtlSwitch()->isOn());
}

// Rows 2 to 5 each push a chooser bound to their own colour key; the other rows push nothing, and
// the stack keeps only the options screen.
TEST_F(OptionsScreenFixture, ColourRowsOpenTheChooserForTheirKeyAndOtherRowsNothing) {
    openExportScreen();
    AdvancedOptionsViewController* options = openOptions();
    ASSERT_NE(options, nullptr);
    const char* const keys[] = {nullptr,        nullptr,         "smsreccolor", "smssentcolor",
                                "imsgreccolor", "imsgsentcolor", nullptr};
    for (int row = 0; row < 7; ++row) {
        ColorChoiceViewController* chooser = openRow(*options, row);
        if (keys[row] == nullptr) {
            EXPECT_EQ(chooser, nullptr) << row;
            EXPECT_EQ(container->viewControllers().size(), 1u) << row;
            continue;
        }
        ASSERT_NE(chooser, nullptr) << row;
        EXPECT_EQ(chooser->preferenceKey(), s(keys[row]));
        EXPECT_EQ(container->navigationBar()->topItem()->title(), tr("CTITLE"));
        ASSERT_TRUE(goBack());
        ASSERT_TRUE(waitUntil([&] { return container->viewControllers().size() == 1; }));
        // Coming back leaves no row selected.
        EXPECT_FALSE(options->optionsTableView()->indexPathForSelectedRow().has_value());
    }
}
