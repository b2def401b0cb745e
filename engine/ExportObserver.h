#pragma once

#include "engine/ExportMembers.h"

#include <QString>
#include <QtGlobal>

// What an export worker tells the screen that started it. Every call comes on the interface
// thread, in the order the worker made it; the worker keeps its observer alive until its last
// call.
class ExportObserver {
public:
    // The cost of a run on its worker thread, from its start to its last hand-over.
    struct RunCost {
        double cpuSeconds = 0;
        double wallSeconds = 0;
        // The worker's time blocked in the progress hand-overs, and how many there were.
        double progressWaitSeconds = 0;
        qint64 progressWaits = 0;
    };

    virtual ~ExportObserver() = default;

    // The progress bar's fraction; the worker waits until this has run.
    virtual void exportProgressed(float fraction) = 0;
    // The report text above the Generate button.
    virtual void exportReported(const QString& text) = 0;
    // The export's members as the run left them: once per run, before the failure alert, the
    // delivery sheet or the stop that ends it.
    virtual void exportResulted(const ExportMembers& members) = 0;
    // The export no longer runs; the spinner stops unless stillSpinning (a run refused before it
    // began, or stopped by the application quitting).
    virtual void exportStopped(bool stillSpinning) = 0;
    // The export produced nothing to deliver: the alert's message.
    virtual void exportFailed(const QString& message) = 0;
    // The files are written (and zipped): the delivery sheet with its title for the messages
    // drawn. sheetFromGenerateButton: the sheet points at Generate on views wider than a phone's.
    virtual void exportDelivered(qint64 messages, const QString& sheetTitle,
                                 bool sheetFromGenerateButton, bool zip) = 0;
    // The run's last hand-over.
    virtual void exportEnded(const RunCost& cost) = 0;
};
