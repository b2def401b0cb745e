#include "whatsapp/WhatsappMessagesViewController.h"

#include "engine/ExportWorker.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "support/VelmoraLogger.h"
#include "whatsapp/WhatsappAdvancedOptionsViewController.h"
#include "whatsapp/WhatsappBlockStyler.h"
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
    exportSettings_.databasePath = wapDBPath_;
    startWorker(std::make_shared<WhatsappExportJob>(wapReader_));
}

float WhatsappMessagesViewController::drawText(const QString& text, const QString& dateAndAddress,
                                               const QString& flag, const QString& name,
                                               const QString& subject, bool, float y) {
    return WhatsappBlockStyler().drawText(worker_->renderer(), text, dateAndAddress, flag, name,
                                          subject, false, y);
}

void WhatsappMessagesViewController::didSelectRowAtIndexPath(TableView* tableView,
                                                             const IndexPath& indexPath) {
    if (indexPath.row() == 1) {
        presentDateRangeScreen();
    } else if (indexPath.row() == 4) {
        presentOptionsScreen(std::make_shared<WhatsappAdvancedOptionsViewController>());
    }
    tableView->deselectRowAtIndexPath(indexPath, false);
}

QString WhatsappMessagesViewController::getName(const QString& address) {
    // During a run the run's own connection answers (and keeps its answers for the run).
    if (wapReader_->isOpen() && wapReader_->path() == wapDBPath_) {
        return wapReader_->partnerName(address);
    }
    WhatsappDatabaseReader reader;
    if (!reader.open(wapDBPath_)) {
        return address;
    }
    return reader.partnerName(address);
}
