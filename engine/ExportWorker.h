#pragma once

#include "engine/ExportJob.h"
#include "engine/ExportObserver.h"
#include "engine/ExportSettings.h"
#include "platform/foundation/JobQueue.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <memory>

class BackgroundZipPacker;
class ExportNameLookup;
class MessageDatabaseReader;
class MessagePdfRenderer;

// The export engine's worker: one per export screen, reused for each Generate. start() takes the
// settings and the job from the interface thread and runs it on a thread of its own, inside the
// one frame every run shares (the start steps, the end steps: waiting for the files, the zip,
// the output check, the log lines and the delivery or failure hand-over). Results reach the
// observer on the interface thread through the main queue, never a widget from the worker.
//
// Threads: start(), isRunning(), interruptRunning() and waitForRunsToLetGo() on the interface
// thread; the accessors below on the worker thread, by the run. The worker draws on members of
// its own; what a run leaves reaches the screen through ExportObserver::exportResulted, never by
// reading the renderer.
class ExportWorker : public std::enable_shared_from_this<ExportWorker> {
public:
    ExportWorker();
    ~ExportWorker();
    ExportWorker(const ExportWorker&) = delete;
    ExportWorker& operator=(const ExportWorker&) = delete;

    // Begins a run of settings on the worker thread. False (and nothing begun) while one runs.
    // The worker and the observer stay alive until the run's last hand-over and are let go on
    // the interface thread.
    bool start(ExportSettings settings, std::shared_ptr<ExportJob> job,
               std::shared_ptr<ExportObserver> observer);
    bool isRunning() const { return running_.load(); }

    // The application quits: every running export stops, its unfinished files are removed and
    // the log says the run was interrupted. Returns once the workers are done (or after a few
    // seconds), serving the interface thread meanwhile.
    static void interruptRunning();
    // Serves the interface thread until no worker runs (a few seconds at most), then delivers
    // their last hand-overs, so that every observer a worker let go of is gone before this
    // returns. For the last moments before the application object goes.
    static void waitForRunsToLetGo();

    // --- For the runs, on the worker thread ---
    const ExportSettings& settings() const { return settings_; }
    MessagePdfRenderer& renderer() { return *renderer_; }
    MessageDatabaseReader& reader() { return *reader_; }
    ExportNameLookup& nameLookup() { return *nameLookup_; }
    // With the zip on: each finished PDF is deflated beside the drawing from now on.
    void beginZipPacking();
    // The report text, handed to the interface thread.
    void report(const QString& text);
    // The delivery sheet's title, for the first sheet and a re-shown one alike.
    static QString sheetTitle(qint64 messages);
    // The text of the report before the files are delivered.
    static QString sendingText(qint64 messages);
    // The log line that ends a run: which files were written, and where.
    static QString filesLine(qint64 pdfs, bool zip);

private:
    void runOnThisThread();
    void finish(const ExportJob::Outcome& outcome, bool sheetFromGenerateButton);
    // The end of an export that produced nothing to deliver: logged, and an alert naming the
    // data folder, the reason and how many files were written whole before a run stopped.
    void reportFailure(const QString& reason, qint64 filesWritten = 0);
    // Hands fn to the observer on the interface thread.
    template <class Fn> void post(Fn fn);
    static void listAsRunning(ExportWorker* worker, bool running);

    std::unique_ptr<MessagePdfRenderer> renderer_;
    std::unique_ptr<MessageDatabaseReader> reader_;
    std::unique_ptr<ExportNameLookup> nameLookup_;
    std::unique_ptr<BackgroundZipPacker> zipPacker_;
    ExportSettings settings_;
    std::shared_ptr<ExportJob> job_;
    std::shared_ptr<ExportObserver> observer_;
    QDateTime computationStartTime;
    std::atomic<bool> running_ = false;
    // Set by interruptRunning while the run lasts.
    std::atomic<bool> interrupted_ = false;
    // The worker's thread; last, so it is joined before anything a run uses goes.
    JobQueue runs_;
};
