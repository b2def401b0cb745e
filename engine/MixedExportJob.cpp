#include "engine/MixedExportJob.h"

#include "engine/ExportFileNames.h"
#include "engine/ExportNameLookup.h"
#include "engine/ExportWorker.h"
#include "engine/MessageDatabaseReader.h"
#include "engine/MessagePdfRenderer.h"
#include "engine/MixedPageFiller.h"
#include "engine/MixedRecordCollection.h"
#include "engine/MixedRecordLookAhead.h"
#include "engine/RendererCanvas.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraLogger.h"

namespace {
// Records of a mixed-mode export made ahead of drawing, on another core.
constexpr int kMixedLookAhead = 32;
} // namespace

ExportJob::Outcome MixedExportJob::run(ExportWorker& worker) {
    const ExportSettings& settings = worker.settings();
    MessageDatabaseReader& reader = worker.reader();
    MessagePdfRenderer& renderer = worker.renderer();
    ExportNameLookup& names = worker.nameLookup();
    const auto nameOf = [&names](const QString& address) {
        return names.getName(address);
    };

    MessageDatabaseReader::Options options;
    options.exportImages = settings.exportImages;
    options.dateSelector = settings.dateSelector;
    options.fromDate = settings.fromDate;
    options.toDate = settings.toDate;
    reader.setOptions(options);

    // The run logs several entries per record; they reach the file in large writes.
    VelmoraLogger::BufferedScope buffered;
    VelmoraLogger::log(QStringLiteral("Opening SMS DB"), Severity::Info);
    MixedRecordCollection collection(reader, nameOf);
    qint64 total = 0;
    if (reader.open(MessageDatabaseReader::databasePath())) {
        total = collection.count(settings.gids, settings.guids);
    }
    VelmoraLogger::log(QStringLiteral("MIXED MODE"), Severity::Info);
    // Progress counts records (a picture is one); what the user reads counts messages, as the
    // delivery sheet does.
    renderer.setTotalMessages(total);
    VelmoraLogger::log(QStringLiteral("Extracted numbers, going to extract %1 messages").arg(total),
                       Severity::Info);
    worker.report(ExportWorker::sendingText(collection.messages()));
    if (total == 0) {
        reader.close();
        VelmoraLogger::log(QStringLiteral("ALL DATA ARRAY IS NILL"), Severity::Severe);
        Outcome nothing;
        nothing.end = End::NothingToExport;
        nothing.failure = VelmoraLocalization::sharedInstance()->translationFor(
            settings.dateSelector ? QStringLiteral("NOMSGRANGE") : QStringLiteral("NOMSG"));
        return nothing;
    }

    worker.beginZipPacking();
    renderer.loadColors();
    renderer.setExtractionCounter(0);
    RendererCanvas canvas(renderer, styler_, nameOf);
    {
        // The database is read on the look-ahead's thread until the time line ends.
        MixedRecordLookAhead ahead([&] { return collection.next(); }, kMixedLookAhead);
        MixedPageFiller filler(renderer, canvas, [&] { return ahead.next(); });
        filler.setPictureLoader([&](const QString& path) { return ahead.picture(path); });
        while (!renderer.isStopped() && filler.hasRecords()) {
            filler.generatePDFWithFilePath(ExportFileNames::pdfPath(renderer.generatedPDFs()));
            VelmoraLogger::log(QStringLiteral("Generating:"), Severity::Dev);
            VelmoraLogger::log(ExportFileNames::pdfPath(renderer.generatedPDFs()), Severity::Dev);
        }
    }
    reader.close();
    // The sheet reports the messages drawn, as the streaming run's does: `total` also counts
    // picture records.
    Outcome outcome;
    outcome.messages = renderer.extractionCounter();
    return outcome;
}
