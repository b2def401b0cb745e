#include "export/FasterMessagesViewController.h"

#include "engine/ExportWorker.h"
#include "engine/MessagePdfRenderer.h"
#include "engine/StreamingExportJob.h"
#include "support/VelmoraLogger.h"

FasterMessagesViewController::FasterMessagesViewController(std::optional<IdentifierList> gids,
                                                           std::optional<IdentifierList> guids)
    : MessagesViewController(std::move(gids), std::move(guids)) {
}

FasterMessagesViewController::~FasterMessagesViewController() = default;

void FasterMessagesViewController::viewDidLoad() {
    MessagesViewController::viewDidLoad();
    VelmoraLogger::log(QStringLiteral("FasterMessagesViewController didLoad"), Severity::Dev);
}

void FasterMessagesViewController::viewDidUnload() {
    MessagesViewController::viewDidUnload();
}

bool FasterMessagesViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}

void FasterMessagesViewController::beginNewPage() {
    worker_->renderer().beginNewPage();
}

float FasterMessagesViewController::drawText(const QString& text, const QString& dateAndAddress,
                                             const QString& flag, const QString& name,
                                             const QString& subject, bool mms, float y) {
    return worker_->renderer().drawText(text, dateAndAddress, flag, name, subject, mms, y);
}

void FasterMessagesViewController::loadMessagesForAddress() {
    if (exportSettings_.mixChronologically) {
        MessagesViewController::loadMessagesForAddress();
        return;
    }
    startWorker(std::make_shared<StreamingExportJob>());
}

qint64 FasterMessagesViewController::extractionCounter() const {
    return worker_->renderer().extractionCounter();
}

qint64 FasterMessagesViewController::currentPage() const {
    return worker_->renderer().currentPage();
}
