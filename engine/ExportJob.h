#pragma once

#include <QString>

class ExportWorker;

// One kind of export (streaming, mixed, WhatsApp) between the worker's start and end steps. The
// worker calls run() on its own thread once per Generate.
class ExportJob {
public:
    enum class End {
        Written,         // files were written (or tried): checked, zipped and delivered
        NothingToExport, // no message in the chosen conversations and range: failure is why
        Refused,         // the run did not begin; nothing is reported
    };
    struct Outcome {
        End end = End::Written;
        qint64 messages = 0; // drawn, as the delivery sheet reports them
        QString failure;     // why the run produced no files, or empty
    };

    virtual ~ExportJob() = default;
    virtual Outcome run(ExportWorker& worker) = 0;
    // Whether the delivery sheet points at Generate on views wider than a phone's.
    virtual bool sheetFromGenerateButton() const { return false; }
};
