/*
 * Builds a streaming run's request from the worker's settings and the database path, then starts
 * zip packing. It runs StreamingExportRun on the worker's renderer and reader, through a canvas
 * whose names come from the worker's lookup, and reports the outcome.
 */
#include "engine/StreamingExportJob.h"

#include "engine/ExportNameLookup.h"
#include "engine/ExportWorker.h"
#include "engine/MessagePdfRenderer.h"
#include "engine/RendererCanvas.h"
#include "engine/StreamingExportRun.h"
#include "support/VelmoraLogger.h"

ExportJob::Outcome StreamingExportJob::run(ExportWorker& worker) {
    const ExportSettings& settings = worker.settings();
    StreamingExportRun::Request request;
    request.gids = settings.gids;
    request.guids = settings.guids;
    request.options.exportImages = settings.exportImages;
    request.options.dateSelector = settings.dateSelector;
    request.options.fromDate = settings.fromDate;
    request.options.toDate = settings.toDate;
    request.databasePath = MessageDatabaseReader::databasePath();
    worker.beginZipPacking();

    MessagePdfRenderer& renderer = worker.renderer();
    ExportNameLookup& names = worker.nameLookup();
    RendererCanvas canvas(renderer, styler_,
                          [&names](const QString& address) { return names.getName(address); });
    bool opened = false;
    {
        // The run logs several entries per message; they reach the file in large writes.
        VelmoraLogger::BufferedScope buffered;
        // The inner block ends the buffered scope as soon as the run returns, before the outcome
        // is built.
        opened = StreamingExportRun(renderer, worker.reader(), canvas).run(request);
    }
    Outcome outcome;
    // The run resets this counter to zero and adds one for each message block it draws; separators
    // are not counted.
    outcome.messages = renderer.extractionCounter();
    if (!opened) {
        // A failed open is blamed on a missing database when the path came back empty.
        outcome.failure = request.databasePath.isEmpty()
                              ? QStringLiteral("the message database was not found")
                              : QStringLiteral("the message database %1 could not be opened")
                                    .arg(request.databasePath);
    }
    return outcome;
}
