/*
 * Tests the colour chooser opened from the advanced options screen. It checks which of the five
 * rows is selected for a stored colour text, when the red, green and blue sliders show, what the
 * preview shows, and what the chooser writes back when left with the back button. A parameterized
 * suite runs one stored value per case under the case's name. A second test changes the choice by
 * hand and checks what gets written.
 */
#include "platform/ui/Slider.h"
#include "platform/ui/TableViewCell.h"
#include "tests/export/OptionsScreenFixture.h"

namespace {
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// One stored value of smsreccolor and what the chooser must show and write for it; sliders are
// checked only when selectedRow is 4, the Custom row.
struct StoredColourCase {
    const char* name;
    const char* stored; // nullptr: no value under the key
    int selectedRow;
    float sliders[3];
    Color preview;
    const char* writtenOnLeaving;
};

// Makes gtest print only the case name when a parameter appears in a failure message.
void PrintTo(const StoredColourCase& c, std::ostream* os) {
    *os << c.name;
}
} // namespace

class ColorChoiceOpening : public OptionsScreenFixture,
                           public ::testing::WithParamInterface<StoredColourCase> {};

// Opens the chooser of received SMS (options row 2) with the case's stored value, checks what it
// shows, leaves it untouched by the back button and reads what it wrote.
TEST_P(ColorChoiceOpening, ShowsTheStoredChoiceAndWritesItBackOnLeaving) {
    const StoredColourCase& c = GetParam();
    // For the missing case a null QString is passed as the stored value.
    openExportScreen({{s("smsreccolor"), c.stored ? s(c.stored) : QString()}});
    AdvancedOptionsViewController* options = openOptions();
    ASSERT_NE(options, nullptr);
    ColorChoiceViewController* chooser = openRow(*options, 2);
    ASSERT_NE(chooser, nullptr);

    ASSERT_TRUE(chooser->colorTable()->indexPathForSelectedRow().has_value());
    EXPECT_EQ(chooser->colorTable()->indexPathForSelectedRow()->row(), c.selectedRow);
    // Row 4 is Custom, the only row for which the sliders show.
    const bool custom = c.selectedRow == 4;
    EXPECT_EQ(chooser->isShowingSlider(), custom);
    EXPECT_EQ(chooser->redSlider()->isVisibleOnScreen(), custom);
    if (custom) {
        EXPECT_FLOAT_EQ(chooser->redSlider()->value(), c.sliders[0]);
        EXPECT_FLOAT_EQ(chooser->greenSlider()->value(), c.sliders[1]);
        EXPECT_FLOAT_EQ(chooser->blueSlider()->value(), c.sliders[2]);
    }
    const Color preview = chooser->colorPreviewView()->backgroundColor();
    // Compared per channel within 1e-6, since the expected colours are built from float values.
    EXPECT_NEAR(preview.red(), c.preview.red(), 1e-6);
    EXPECT_NEAR(preview.green(), c.preview.green(), 1e-6);
    EXPECT_NEAR(preview.blue(), c.preview.blue(), 1e-6);

    ASSERT_TRUE(goBack());
    ASSERT_TRUE(waitUntil([&] { return container->viewControllers().size() == 1; }));
    EXPECT_EQ(stored("smsreccolor"), s(c.writtenOnLeaving));
    EXPECT_EQ(storedFile().value(s("smsreccolor")).toString(), s(c.writtenOnLeaving));
    // Leaving by the back button alone triggers the save, as the log line shows.
    EXPECT_TRUE(logHas(s("DEV:ColorChoice savePreferences")));
}

// Named colours are written back in their short text form. Any custom value is written with six
// decimals per channel, a missing value as three zeros, and a short text like "0.5" with the
// missing channels set to 0.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, ColorChoiceOpening,
    ::testing::Values(
        StoredColourCase{"Black", "0 0 0", 3, {0, 0, 0}, Color(0, 0, 0), "0 0 0"},
        StoredColourCase{"Blue", "0 0 1", 2, {0, 0, 0}, Color(0, 0, 1), "0 0 1"},
        StoredColourCase{"Custom",
                         "0.200000 0.400000 0.600000",
                         4,
                         {0.2f, 0.4f, 0.6f},
                         Color(0.2f, 0.4f, 0.6f),
                         "0.200000 0.400000 0.600000"},
        // Only the exact text selects a named colour.
        StoredColourCase{"CustomPureRed",
                         "1.000000 0.000000 0.000000",
                         4,
                         {1, 0, 0},
                         Color(1, 0, 0),
                         "1.000000 0.000000 0.000000"},
        StoredColourCase{
            "Missing", nullptr, 4, {0, 0, 0}, Color(0, 0, 0), "0.000000 0.000000 0.000000"},
        StoredColourCase{"ShortTriple",
                         "0.5",
                         4,
                         {0.5f, 0, 0},
                         Color(0.5f, 0, 0),
                         "0.500000 0.000000 0.000000"}),
    [](const ::testing::TestParamInfo<StoredColourCase>& info) { return info.param.name; });

TEST_F(OptionsScreenFixture, ChoosingPresetsAndCustomShowsAndKeepsTheSliders) {
    openExportScreen({{s("imsgsentcolor"), s("0.200000 0.400000 0.600000")}});
    AdvancedOptionsViewController* options = openOptions();
    ASSERT_NE(options, nullptr);
    ColorChoiceViewController* chooser = openRow(*options, 5);
    ASSERT_NE(chooser, nullptr);
    TableView& table = *chooser->colorTable();
    // Four named colours, then Custom as row 4.
    ASSERT_EQ(table.numberOfRowsInSection(0), 5);
    const char* const names[] = {"Red", "Green", "Blue", "Black", "Custom"};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(table.cellForRowAtIndexPath(IndexPath(0, row))->textLabel()->text(),
                  tr(names[row]));
    }

    // Red hides the sliders and shows red; Custom shows them again where they were.
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 0)));
    EXPECT_FALSE(chooser->isShowingSlider());
    EXPECT_EQ(chooser->colorPreviewView()->backgroundColor(), Color(1, 0, 0));
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 1)));
    EXPECT_EQ(chooser->colorPreviewView()->backgroundColor(), Color(0, 1, 0));
    // The sliders kept the stored custom value through the preset choices, here green at 0.4.
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 4)));
    EXPECT_TRUE(chooser->isShowingSlider());
    EXPECT_FLOAT_EQ(chooser->greenSlider()->value(), 0.4f);
    // The preview keeps the named colour until a slider moves.
    EXPECT_EQ(chooser->colorPreviewView()->backgroundColor(), Color(0, 1, 0));
    // Moving one slider sets the preview from all three: red 0.2 and green 0.4 from the stored
    // value, and blue 1.0.
    ASSERT_TRUE(UserInput::slide(*chooser->blueSlider(), 1.0f));
    EXPECT_FLOAT_EQ(chooser->blueSlider()->value(), 1.0f);
    const Color preview = chooser->colorPreviewView()->backgroundColor();
    EXPECT_NEAR(preview.red(), 0.2, 1e-6);
    EXPECT_NEAR(preview.blue(), 1.0, 1e-6);

    ASSERT_TRUE(goBack());
    ASSERT_TRUE(waitUntil([&] { return container->viewControllers().size() == 1; }));
    // Leaving writes the slider values with six decimals each.
    EXPECT_EQ(stored("imsgsentcolor"), s("0.200000 0.400000 1.000000"));
    // Only the edited key changed.
    EXPECT_EQ(stored("imsgreccolor"), s("0 0 0"));
}
