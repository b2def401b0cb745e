/*
 * Drives TableView through one object that serves as both its data source and its delegate. The
 * tests check that cells are asked for only for visible rows and are reused through dequeueing,
 * and that taps select the right row in each section. They also check that an accessory control
 * keeps its own touches, that selection set from code survives reloading, and that the disclosure
 * chevron contrasts with its cell.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/UserInput.h"
#include "tests/ui/UiFixture.h"

namespace {
// Two sections of numbered rows, subtitle cells under one reuse identifier.
struct NumberedRows : TableViewDataSource, TableViewDelegate {
    // Row counts per section; tests shrink them to change the layout or to drop the selected row.
    int rows[2] = {60, 5};
    // Counts cells built because dequeueing found none, which is how the tests measure reuse.
    int created = 0;
    std::vector<IndexPath> selected;
    // When set, only row 0 of section 1 gets this view as its accessory.
    std::shared_ptr<Switch> accessory;

    int numberOfSectionsInTableView(TableView*) override { return 2; }
    int numberOfRowsInSection(TableView*, int section) override { return rows[section]; }
    QString titleForHeaderInSection(TableView*, int section) override {
        return section == 0 ? QStringLiteral("SMS & MMS") : QStringLiteral("iMessage");
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* table,
                                                         const IndexPath& path) override {
        auto cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("AddressListCell"));
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle,
                                                   QStringLiteral("AddressListCell"));
            ++created;
        }
        cell->textLabel()->setText(QStringLiteral("Row %1.%2").arg(path.section()).arg(path.row()));
        cell->detailTextLabel()->setText(QStringLiteral("+1555%1").arg(path.row()));
        // Clearing the accessory on every other row stops a reused cell from carrying the switch
        // to a different row.
        cell->setAccessoryView(path == IndexPath(1, 0) ? accessory : nullptr);
        // Even rows get a checkmark and odd rows none, and this too is reset on every reuse.
        cell->setAccessoryType(path.row() % 2 == 0 ? TableViewCellAccessoryType::Checkmark
                                                   : TableViewCellAccessoryType::None);
        return cell;
    }
    void didSelectRowAtIndexPath(TableView* table, const IndexPath& path) override {
        selected.push_back(path);
        // Deselecting at once leaves no selected row, which the test checks after the taps.
        table->deselectRowAtIndexPath(path, false);
    }
};
} // namespace

TEST_F(UiFixture, TableAsksOnlyForVisibleRowsAndReusesCellsWhileScrolling) {
    NumberedRows rows;
    auto table = std::make_shared<TableView>(QRectF(0, 108, 320, 308), TableViewStyle::Plain);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    rootView().addSubview(table);

    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 60);
    EXPECT_EQ(table->headerTitleForSection(1), QStringLiteral("iMessage"));
    const int firstScreen = rows.created;
    EXPECT_GT(firstScreen, 0);
    EXPECT_LE(firstScreen, 9); // 308 points of 44-point rows under a header

    // Scrolling to the last row of section 1 moves row 0.0 off screen, so its cell is gone. At
    // most two new cells are built; the rest come from reuse.
    table->scrollToRowAtIndexPath(IndexPath(1, 4), TableViewScrollPosition::Bottom, false);
    ASSERT_NE(table->cellForRowAtIndexPath(IndexPath(1, 4)), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath(0, 0)), nullptr);
    EXPECT_LE(rows.created, firstScreen + 2);
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath(1, 4))->textLabel()->text(),
              QStringLiteral("Row 1.4"));
}

TEST_F(UiFixture, TableReportsTheTappedRowOfEachSection) {
    NumberedRows rows;
    rows.rows[0] = 3;
    auto table = std::make_shared<TableView>(QRectF(0, 108, 320, 308), TableViewStyle::Grouped);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    rootView().addSubview(table);

    ASSERT_TRUE(UserInput::selectRow(*table, IndexPath(0, 2)));
    ASSERT_TRUE(UserInput::selectRow(*table, IndexPath(1, 3)));
    EXPECT_EQ(rows.selected, (std::vector<IndexPath>{IndexPath(0, 2), IndexPath(1, 3)}));
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());

    table->setAllowsSelection(false);
    // With selection off, a tap makes no delegate call, so the count stays at two.
    UserInput::selectRow(*table, IndexPath(0, 0));
    EXPECT_EQ(rows.selected.size(), 2u);
}

TEST_F(UiFixture, AccessoryViewTakesItsOwnTouchesInsteadOfSelectingTheRow) {
    NumberedRows rows;
    rows.rows[0] = 1;
    rows.accessory = std::make_shared<Switch>();
    auto table = std::make_shared<TableView>(QRectF(5, 64, 310, 270), TableViewStyle::Grouped);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->setScrollEnabled(false);
    rootView().addSubview(table);

    auto cell = table->cellForRowAtIndexPath(IndexPath(1, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->accessoryView(), rows.accessory);
    // The cell adopts the accessory view as a subview, so touches inside it reach the switch.
    EXPECT_EQ(rows.accessory->superview(), cell.get());
    ASSERT_TRUE(UserInput::toggle(*rows.accessory));
    EXPECT_TRUE(rows.accessory->isOn());
    // Toggling the switch must not select its row.
    EXPECT_TRUE(rows.selected.empty());
}

TEST_F(UiFixture, SelectionFromCodeSurvivesReloadAndReportsNothing) {
    NumberedRows rows;
    auto table = std::make_shared<TableView>(QRectF(0, 0, 320, 230), TableViewStyle::Grouped);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    // The row is selected from code before the table is shown, so the delegate hears nothing about
    // it.
    table->selectRowAtIndexPath(IndexPath(0, 4), false, TableViewScrollPosition::None);
    rootView().addSubview(table);
    table->reloadData();
    ASSERT_TRUE(table->indexPathForSelectedRow().has_value());
    EXPECT_EQ(*table->indexPathForSelectedRow(), IndexPath(0, 4));
    EXPECT_TRUE(table->cellForRowAtIndexPath(IndexPath(0, 4))->isSelected());
    EXPECT_TRUE(rows.selected.empty());
    // With only two rows left in section 0, row 4 no longer exists and the reload drops the
    // selection.
    rows.rows[0] = 2;
    table->reloadData();
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
}

TEST_F(UiFixture, DisclosureChevronStandsOutFromGreyAndWhiteCells) {
    // The chevron is the ink in the accessory's column, at the cell's vertical centre.
    const auto chevronInk = [&](const Color& background) {
        auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, QString());
        cell->setFrame(QRectF(0, 100, 320, 44));
        cell->setBackgroundColor(background);
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        rootView().addSubview(cell);
        const QImage image = cell->snapshot();
        cell->removeFromSuperview();
        const QColor fill = background.toQColor();
        int strongest = 0;
        for (int x = 260; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, image.height() / 2);
            strongest = std::max(strongest, std::abs(c.lightness() - fill.lightness()));
        }
        return strongest;
    };
    // Both backgrounds need a lightness difference above 80, so a chevron colour that stands out
    // on only one of them fails.
    EXPECT_GT(chevronInk(Color::grayColor()), 80);
    EXPECT_GT(chevronInk(Color::whiteColor()), 80);
}
