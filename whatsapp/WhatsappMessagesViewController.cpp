/*
 * The export screen for the chosen chats: it reuses the shared export screen, keeps mixed mode
 * disabled, and on export puts the store path into the settings and starts a worker with a job
 * that shares this screen's reader. The reader is made once per screen, so every export started
 * here reads through the same object.
 */
#include "whatsapp/WhatsappMessagesViewController.h"

#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "support/VelmoraLogger.h"
#include "whatsapp/WhatsappAdvancedOptionsViewController.h"
#include "whatsapp/WhatsappDatabaseReader.h"
#include "whatsapp/WhatsappExportJob.h"

WhatsappMessagesViewController::WhatsappMessagesViewController(std::optional<IdentifierList> gids,
                                                               std::optional<IdentifierList> guids)
    : FasterMessagesViewController(std::move(gids), std::move(guids)),
      wapReader_(std::make_shared<WhatsappDatabaseReader>()) {
}

WhatsappMessagesViewController::~WhatsappMessagesViewController() = default;

void WhatsappMessagesViewController::viewDidLoad() {
    FasterMessagesViewController::viewDidLoad();
    // Kept off because the job refuses any run with mixed mode on.
    mixChronologically->setEnabled(false);
}

void WhatsappMessagesViewController::viewDidUnload() {
    FasterMessagesViewController::viewDidUnload();
}

bool WhatsappMessagesViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}

void WhatsappMessagesViewController::loadMessagesForAddress() {
    // Set just before the job starts, so the worker's settings carry the path given through
    // setWapDBPath.
    exportSettings_.databasePath = wapDBPath_;
    startWorker(std::make_shared<WhatsappExportJob>(wapReader_));
}

void WhatsappMessagesViewController::didSelectRowAtIndexPath(TableView* tableView,
                                                             const IndexPath& indexPath) {
    // Row 1 opens the date range, row 4 the options; any other row is only deselected.
    if (indexPath.row() == 1) {
        presentDateRangeScreen();
    } else if (indexPath.row() == 4) {
        presentOptionsScreen(std::make_shared<WhatsappAdvancedOptionsViewController>());
    }
    tableView->deselectRowAtIndexPath(indexPath, false);
}
