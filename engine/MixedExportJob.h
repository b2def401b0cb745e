#pragma once

#include "engine/BlockStyler.h"
#include "engine/ExportJob.h"

// The mixed-mode export: every chosen conversation on one time line, read ahead on another core
// and written into numbered files by the page filler.
class MixedExportJob : public ExportJob {
public:
    Outcome run(ExportWorker& worker) override;

private:
    BlockStyler styler_;
};
