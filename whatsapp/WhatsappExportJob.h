#pragma once

#include "engine/ExportJob.h"
#include "whatsapp/WhatsappBlockStyler.h"

#include <memory>

class WhatsappDatabaseReader;

// The WhatsApp export as the worker runs it: the chosen JIDs (one per entry of the iMessage
// list) read from the store with WhatsApp's block look. Mixed mode has no WhatsApp form: such a
// run is refused.
class WhatsappExportJob : public ExportJob {
public:
    explicit WhatsappExportJob(std::shared_ptr<WhatsappDatabaseReader> reader);
    Outcome run(ExportWorker& worker) override;

private:
    std::shared_ptr<WhatsappDatabaseReader> reader_;
    WhatsappBlockStyler styler_;
};
