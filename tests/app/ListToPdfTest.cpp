/*
 * Walks the simulator sandbox's sample phone from the welcome screen to the export screen: search,
 * row selection, then Go on. It then generates the export and reads back the first PDF. Before the
 * Messages button is tapped, the access prompt is set to answer yes and the SMS view factory to
 * build a RootViewController; both hooks are cleared at the end. The checks link the search result
 * to the ids handed to the export screen, and those ids to the text found and not found in the
 * PDF.
 */
#include "app/SimulatorSandbox.h"
#include "conversations/RootViewController.h"
#include "export/FasterMessagesViewController.h"
#include "platform/contacts/ABAddressBook.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UserInput.h"
#include "support/VelmoraLogger.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/PdfText.h"
#include "tests/common/UiTestHelpers.h"

#include <QDir>
#include <gtest/gtest.h>

// From the welcome screen to PDF files: the simulator's sample phone, its SMS and iMessage
// conversations with one correspondent found by search, ticked and exported.
TEST(ListToPdf, WelcomeListSearchTickGoOnAndGenerateWriteThePdf) {
    LaunchedApp launched(QStringLiteral("6.1"));
    ASSERT_TRUE(SimulatorSandbox::prepare());
    // Contacts access is granted without any alert, so the question cannot block the flow.
    ABAddressBook::setAccessPrompt([](const QString&, auto reply) { reply(true); });
    WelcomeViewController::setSMSViewControllerFactory(
        [] { return std::make_shared<RootViewController>(); });
    auto welcome = launched.welcome();

    auto* messages = findView<Button>(*welcome->view(), [](Button& b) {
        return b.titleForState(ControlState::Normal) == QStringLiteral("Messages");
    });
    ASSERT_NE(messages, nullptr);
    ASSERT_TRUE(UserInput::tap(*messages));
    auto list = std::dynamic_pointer_cast<RootViewController>(welcome->presentedViewController());
    ASSERT_NE(list, nullptr);
    // At least ten threads shows the sample data loaded before the search narrows it.
    ASSERT_GE(list->model().totalThreads(), 10);

    ASSERT_TRUE(
        UserInput::typeText(*list->searchBar()->searchField(), QStringLiteral("447700900461")));
    // Return submits the search. Both address lists then hold the number with a leading plus,
    // though it was typed without one.
    ASSERT_TRUE(UserInput::pressKey(*list->searchBar()->searchField(), Qt::Key_Return));
    ASSERT_EQ(list->model().searchedSMSAddressList(), QStringList{QStringLiteral("+447700900461")});
    ASSERT_EQ(list->model().searchediMessageAddressList(),
              QStringList{QStringLiteral("+447700900461")});
    TableView& table = *list->addressListTableView();
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(0, 0)));
    ASSERT_TRUE(UserInput::selectRow(table, IndexPath(1, 0)));
    // The two selected rows are what the right bar button hands on to the export screen.
    ASSERT_TRUE(UserInput::tapBarButton(*list->titleBar()->topItem()->rightBarButtonItem()));

    auto exportScreen =
        std::dynamic_pointer_cast<FasterMessagesViewController>(list->presentedViewController());
    ASSERT_NE(exportScreen, nullptr);
    // One group holding one id on each side.
    EXPECT_EQ(exportScreen->gids(), QList<QStringList>{{QStringLiteral("3")}});
    EXPECT_EQ(exportScreen->guids(), QList<QStringList>{{QStringLiteral("10")}});
    // Going on leaves the list with nothing selected.
    EXPECT_FALSE(list->model().hasSelection());

    ASSERT_TRUE(UserInput::tap(*exportScreen->generateButton()));
    ASSERT_TRUE(waitUntil([] { return !ActionSheet::sheets().empty(); }, 30000))
        << "no delivery sheet";
    // By the time the delivery sheet shows, generation must already have ended.
    EXPECT_FALSE(exportScreen->isGenerating());

    const QString pdf = VelmoraLogger::docsPath() + QStringLiteral("/message-0.pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = PdfInspection::text(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Hi Amelia!"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Train delayed again"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("attic"))) << "another correspondent's message";
    // One page or more shows the PDF was actually laid out, not just created.
    EXPECT_GE(PdfInspection::pageCount(pdf), 1);

    ABAddressBook::setAccessPrompt({});
    WelcomeViewController::setSMSViewControllerFactory({});
}
