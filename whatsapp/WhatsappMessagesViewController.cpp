#include "whatsapp/WhatsappMessagesViewController.h"

#include "export/ExportScreenCanvas.h"
#include "engine/MessagePdfRenderer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "support/VelmoraLogger.h"
#include "whatsapp/WhatsappAdvancedOptionsViewController.h"
#include "whatsapp/WhatsappDatabaseReader.h"
#include "whatsapp/WhatsappExportRun.h"

WhatsappMessagesViewController::WhatsappMessagesViewController(std::optional<IdentifierList> gids,
                                                               std::optional<IdentifierList> guids)
    : FasterMessagesViewController(std::move(gids), std::move(guids)),
      wapReader_(std::make_unique<WhatsappDatabaseReader>()) {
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
    if (generating) {
        return;
    }
    if (switchStates_.mixChronologically) {
        VelmoraLogger::log(QStringLiteral("OLD VERSION"), Severity::Dev);
        return;
    }
    generating = true;
    allDataArray = std::make_shared<QList<MessageRecord>>();

    WhatsappExportRun::Request request;
    for (const QStringList& entry : guids_) {
        if (!entry.isEmpty()) {
            request.jids.append(entry.first());
        }
    }
    request.databasePath = wapDBPath_;
    request.exportImages = switchStates_.exportImages;
    request.range.on = dateSelector;
    request.range.from = rangeSeconds(fromDate_);
    request.range.to = rangeSeconds(toDate_);

    ExportScreenCanvas canvas(*this);
    WhatsappExportRun run(*renderer_, *wapReader_, canvas);
    if (!run.run(request)) {
        setExportFailure(
            wapDBPath_.isEmpty()
                ? QStringLiteral("the WhatsApp database was not found")
                : QStringLiteral("the WhatsApp database %1 could not be opened").arg(wapDBPath_));
    }
    finishGeneration(renderer_->extractionCounter(), false);
}

float WhatsappMessagesViewController::drawText(const QString& text, const QString& dateAndAddress,
                                               const QString& flag, const QString& name,
                                               const QString& subject, bool, float y) {
    return renderer_->drawBlock(
        WhatsappExportRun::blockStyle(*renderer_, dateAndAddress, flag, name),
        MessagePdfRenderer::bodyText(text, subject), y, MessagePdfRenderer::PageBreak::Raw);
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
