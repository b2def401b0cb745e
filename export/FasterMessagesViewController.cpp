/*
 * Implements the streaming export screen. It keeps the base screen's layout and options and
 * changes only which job Generate starts. The base constructor, which receives the conversation
 * lists, also deletes earlier .pdf and .zip files. The base's startGeneration calls
 * loadMessagesForAddress after taking the settings snapshot, so that method reads exportSettings_
 * and not the switch.
 */
#include "export/FasterMessagesViewController.h"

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

void FasterMessagesViewController::loadMessagesForAddress() {
    // With mixing on, the base class starts the mixed job; otherwise a streaming job goes to the
    // same worker with the same settings.
    if (exportSettings_.mixChronologically) {
        MessagesViewController::loadMessagesForAddress();
        return;
    }
    startWorker(std::make_shared<StreamingExportJob>());
}
