/*
 * Tests the options table on the WhatsApp export screen. Row 1 presents the time-interval screen.
 * Row 4 presents a navigation controller whose root is the advanced options screen, with five
 * rows, the prefix field and the right-to-left switch filled from the preferences the phone starts
 * with. The two colour rows push a colour chooser bound to a WhatsApp-specific key. Done stores
 * the prefix, the page limit and right-to-left in the shared preferences and dismisses the
 * container.
 */
#include "export/ColorChoiceViewController.h"
#include "export/TimeIntervalViewController.h"
#include "platform/ui/BarButton.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UserInput.h"
#include "support/VelmoraLocalization.h"
#include "tests/whatsapp/WhatsappScreenSupport.h"
#include "whatsapp/WhatsappAdvancedOptionsViewController.h"
#include "whatsapp/WhatsappMessagesViewController.h"

#include <gtest/gtest.h>

using wap::ShownPhone;

namespace {
// Reads a key from the "Papyrant" preferences, where the Done button's values are checked.
QString stored(const char* key) {
    return VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"))
        ->valueForKey(QString::fromLatin1(key));
}
} // namespace

TEST(WhatsappOptionsScreen, RowFourOpensFiveRowsWithTheWhatsappColoursAndDoneStoresTheSharedOnes) {
    ShownPhone phone(QStringLiteral("8.1"), QStringLiteral("iPhone"),
                     {{QStringLiteral("maxPages"), QStringLiteral("200")},
                      {QStringLiteral("sequencePrefix"), QStringLiteral("chat")},
                      {QStringLiteral("RTL"), QStringLiteral("1")}});
    auto screen = phone.present(std::make_shared<WhatsappMessagesViewController>(
        std::nullopt, QList<QStringList>{{QStringLiteral("111@s.whatsapp.net")}}));

    ASSERT_TRUE(UserInput::selectRow(*screen->optionsTable(), IndexPath(0, 1)));
    EXPECT_NE(dynamic_cast<TimeIntervalViewController*>(screen->presentedViewController().get()),
              nullptr);
    // The interval screen has to be gone before row 4 can present the next one.
    screen->dismissViewControllerAnimated(false);
    ASSERT_TRUE(waitUntil([&] { return screen->presentedViewController() == nullptr; }));

    ASSERT_TRUE(UserInput::selectRow(*screen->optionsTable(), IndexPath(0, 4)));
    auto container =
        std::dynamic_pointer_cast<NavigationController>(screen->presentedViewController());
    ASSERT_NE(container, nullptr);
    auto* options = dynamic_cast<WhatsappAdvancedOptionsViewController*>(
        container->viewControllers().front().get());
    ASSERT_NE(options, nullptr);
    TableView& table = *options->optionsTableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 5);
    QStringList titles;
    for (int row = 0; row < 5; ++row) {
        // Cells come straight from the data source, which pulls the shared field and switch views
        // into these cells.
        titles << options->cellForRowAtIndexPath(&table, IndexPath(0, row))->textLabel()->text();
    }
    table.reloadData(); // the fields and the switch go back into the table's own cells
    const auto tr = [](const char* key) {
        return VelmoraLocalization::sharedInstance()->translationFor(QString::fromLatin1(key));
    };
    // The five rows are, in order, the page limit, the prefix, the received colour, the sent
    // colour and right-to-left.
    EXPECT_EQ(titles, (QStringList{tr("MPPP"), tr("PFN"), tr("WRC"), tr("WSC"), tr("RAT")}));
    EXPECT_EQ(options->sequencePrefixFieldView()->text(), QStringLiteral("chat"));
    EXPECT_TRUE(options->rtlSwitch()->isOn());

    // Row 3 pushes the chooser for the sent colour; row 4 (right-to-left) pushes nothing.
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 3)));
    auto* chooser = dynamic_cast<ColorChoiceViewController*>(container->topViewController().get());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->preferenceKey(), QStringLiteral("wapsentcolor"));
    // Going back pops the chooser. The wait lets the pop finish before the next row is selected.
    ASSERT_TRUE(UserInput::tap(*container->navigationBar()->backButton()));
    ASSERT_TRUE(waitUntil([&] { return container->viewControllers().size() == 1; }));
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 2)));
    chooser = dynamic_cast<ColorChoiceViewController*>(container->topViewController().get());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->preferenceKey(), QStringLiteral("wapreccolor"));
    ASSERT_TRUE(UserInput::tap(*container->navigationBar()->backButton()));
    ASSERT_TRUE(waitUntil([&] { return container->viewControllers().size() == 1; }));
    // Selecting right-to-left pushes nothing, and the stack stays at the options screen alone.
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 4)));
    EXPECT_EQ(container->viewControllers().size(), 1u);

    // Done stores the prefix, page limit and right-to-left shared with SMS exports.
    options->sequencePrefixFieldView()->setText(QStringLiteral("wa"));
    options->maxPagesFieldView()->setText(QStringLiteral("50"));
    // The phone starts with RTL "1", so one toggle turns it off and "0" is expected after Done.
    ASSERT_TRUE(UserInput::toggle(*options->rtlSwitch()));
    ASSERT_FALSE(options->rtlSwitch()->isOn());
    ASSERT_TRUE(UserInput::tapBarButton(*options->navigationItem()->rightBarButtonItem()));
    ASSERT_TRUE(waitUntil([&] { return screen->presentedViewController() == nullptr; }));
    EXPECT_EQ(stored("sequencePrefix"), QStringLiteral("wa"));
    EXPECT_EQ(stored("maxPages"), QStringLiteral("50"));
    EXPECT_EQ(stored("RTL"), QStringLiteral("0"));
}
