#include "export/FasterMessagesViewController.h"

#include "export/ExportScreenCanvas.h"
#include "engine/MessagePdfRenderer.h"
#include "engine/StreamingExportRun.h"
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
    renderer_->beginNewPage();
}

float FasterMessagesViewController::drawText(const QString& text, const QString& dateAndAddress,
                                             const QString& flag, const QString& name,
                                             const QString& subject, bool mms, float y) {
    return renderer_->drawText(text, dateAndAddress, flag, name, subject, mms, y);
}

void FasterMessagesViewController::loadMessagesForAddress() {
    if (generating) {
        return;
    }
    if (switchStates_.mixChronologically) {
        MessagesViewController::loadMessagesForAddress();
        return;
    }
    generating = true;
    allDataArray = std::make_shared<QList<MessageRecord>>();

    StreamingExportRun::Request request;
    request.gids = gids_;
    request.guids = guids_;
    request.options.exportImages = switchStates_.exportImages;
    request.options.dateSelector = dateSelector;
    request.options.fromDate = rangeSeconds(fromDate_);
    request.options.toDate = rangeSeconds(toDate_);
    request.databasePath = MessageDatabaseReader::databasePath();
    beginZipPacking();

    ExportScreenCanvas canvas(*this);
    bool opened = false;
    {
        // The run logs several entries per message; they reach the file in large writes.
        VelmoraLogger::BufferedScope buffered;
        opened = StreamingExportRun(*renderer_, *reader_, canvas).run(request);
    }
    if (!opened) {
        setExportFailure(request.databasePath.isEmpty()
                             ? QStringLiteral("the message database was not found")
                             : QStringLiteral("the message database %1 could not be opened")
                                   .arg(request.databasePath));
    }
    finishGeneration(renderer_->extractionCounter(), true);
}

qint64 FasterMessagesViewController::extractionCounter() const {
    return renderer_->extractionCounter();
}

qint64 FasterMessagesViewController::currentPage() const {
    return renderer_->currentPage();
}
