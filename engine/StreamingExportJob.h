#pragma once

#include "engine/BlockStyler.h"
#include "engine/ExportJob.h"

// The SMS and iMessage export that streams the chosen conversations onto PDF pages as it reads
// them (StreamingExportRun), in the SMS and iMessage block look.
class StreamingExportJob : public ExportJob {
public:
    Outcome run(ExportWorker& worker) override;
    bool sheetFromGenerateButton() const override { return true; }

private:
    BlockStyler styler_;
};
