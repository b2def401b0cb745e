/*
 * Runs the chat export on the worker: it turns the worker's settings into a run request, builds a
 * canvas whose name lookups go through the shared reader, and has a run draw every chosen chat
 * into the worker's renderer. Mixed chronological mode is refused before anything is opened. A
 * store that does not open becomes a failure text in the outcome. The reported count is the
 * renderer's extraction counter, which the run resets and then raises once per drawn message.
 */
#include "whatsapp/WhatsappExportJob.h"

#include "engine/ExportWorker.h"
#include "engine/MessagePdfRenderer.h"
#include "engine/RendererCanvas.h"
#include "support/VelmoraLogger.h"
#include "whatsapp/WhatsappDatabaseReader.h"
#include "whatsapp/WhatsappExportRun.h"

#include <utility>

WhatsappExportJob::WhatsappExportJob(std::shared_ptr<WhatsappDatabaseReader> reader)
    : reader_(std::move(reader)) {
}

ExportJob::Outcome WhatsappExportJob::run(ExportWorker& worker) {
    const ExportSettings& settings = worker.settings();
    // Refused before the store is touched, so no file is begun and the outcome carries no message
    // count.
    if (settings.mixChronologically) {
        VelmoraLogger::log(QStringLiteral("OLD VERSION"), Severity::Dev);
        Outcome refused;
        refused.end = End::Refused;
        return refused;
    }
    WhatsappExportRun::Request request;
    // Each entry holds its JID as the first item; an empty entry is skipped rather than becoming
    // an empty JID.
    for (const QStringList& entry : settings.guids) {
        if (!entry.isEmpty()) {
            request.jids.append(entry.first());
        }
    }
    request.databasePath = settings.databasePath;
    request.exportImages = settings.exportImages;
    request.range.on = settings.dateSelector;
    request.range.from = settings.fromDate;
    request.range.to = settings.toDate;

    MessagePdfRenderer& renderer = worker.renderer();
    // The run's own connection answers the names (and keeps its answers for the run).
    RendererCanvas canvas(renderer, styler_, [reader = reader_.get()](const QString& address) {
        return reader->partnerName(address);
    });
    Outcome outcome;
    bool opened = false;
    {
        // The run logs entries per message; they reach the file in large writes.
        VelmoraLogger::BufferedScope buffered;
        opened = WhatsappExportRun(renderer, *reader_, canvas).run(request);
    }
    // An empty path gives the "not found" text; a path such as "/x/ChatStorage.sqlite" gives
    // "could not be opened" with that path.
    if (!opened) {
        outcome.failure = settings.databasePath.isEmpty()
                              ? QStringLiteral("the WhatsApp database was not found")
                              : QStringLiteral("the WhatsApp database %1 could not be opened")
                                    .arg(settings.databasePath);
    }
    // On a failed open this is 0, because the run resets the counter before it tries the store.
    outcome.messages = renderer.extractionCounter();
    return outcome;
}
