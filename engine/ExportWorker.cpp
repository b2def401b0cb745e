#include "engine/ExportWorker.h"

#include "engine/BackgroundZipPacker.h"
#include "engine/ExportFileNames.h"
#include "engine/ExportNameLookup.h"
#include "engine/ExportOutputCheck.h"
#include "engine/ExportReadScope.h"
#include "engine/MessageDatabaseReader.h"
#include "engine/MessagePdfRenderer.h"
#include "engine/ZipArchiveWriter.h"
#include "platform/foundation/ConsoleLog.h"
#include "platform/foundation/JobQueue.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UnfinishedFiles.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraLogger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <ctime>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {
// How long a quitting application waits for its export workers to drop their files.
constexpr int kInterruptWaitMs = 3000;

// The workers whose run lasts; each is kept alive by its thread while listed.
struct RunningExports {
    std::mutex lock;
    std::vector<ExportWorker*> workers;
};

RunningExports& runningExports() {
    // Never destroyed: a worker may still end while the process exits.
    static auto* instance = new RunningExports;
    return *instance;
}

QString translation(const QString& key) {
    return VelmoraLocalization::sharedInstance()->translationFor(key);
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
} // namespace

ExportWorker::ExportWorker()
    : renderer_(std::make_unique<MessagePdfRenderer>()),
      reader_(std::make_unique<MessageDatabaseReader>()),
      nameLookup_(std::make_unique<ExportNameLookup>()) {
    // The worker draws the next file while the last one is written; the end steps wait.
    renderer_->setFilesEndInBackground(true);
}

ExportWorker::~ExportWorker() {
    // A file still being written hands itself to the zip packer, which goes first.
    renderer_->waitForFiles();
}

template <class Fn> void ExportWorker::post(Fn fn) {
    MainQueue::async([observer = observer_, fn = std::move(fn)] { fn(*observer); });
}

bool ExportWorker::start(ExportSettings settings, std::shared_ptr<ExportJob> job,
                         std::shared_ptr<ExportObserver> observer) {
    if (running_) {
        return false;
    }
    settings_ = std::move(settings);
    job_ = std::move(job);
    observer_ = std::move(observer);
    renderer_->startRun();
    renderer_->setSize(settings_.size);
    renderer_->setGeneratedPDFs(0);
    renderer_->setTAlreadyWritten(0);
    interrupted_ = false;
    computationStartTime = QDateTime::currentDateTime();
    renderer_->setProgressHandler(
        [observer = observer_.get()](float fraction) { observer->exportProgressed(fraction); });
    running_ = true;
    listAsRunning(this, true);
    try {
        // The job keeps the worker and its observer alive until the run's last hand-over and
        // lets them go on the interface thread, where the observer's views belong.
        const bool posted =
            runs_.post([worker = shared_from_this(), observer = observer_]() mutable {
                worker->runOnThisThread();
                ExportWorker* done = worker.get();
                MainQueue::async(
                    [observer = std::move(observer), worker = std::move(worker)]() mutable {
                        observer.reset();
                        worker.reset();
                    });
                // Only now: a quitting application lets the screen go before its views do.
                listAsRunning(done, false);
            });
        if (!posted) {
            throw std::runtime_error("the export worker is stopping");
        }
    } catch (const std::exception& e) {
        running_ = false;
        listAsRunning(this, false);
        observer_.reset();
        VelmoraLogger::log(QString::fromLocal8Bit(e.what()), Severity::Critical);
        return false;
    }
    return true;
}

void ExportWorker::runOnThisThread() {
    const double cpu = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const ExportJob::Outcome outcome = [this] {
        const ExportReadScope reading;
        return job_->run(*this);
    }();
    // The drawing is over: the run's colours go, and the screen has what the run left before
    // any end step reaches it.
    renderer_->setIMsgRecColor(QColor());
    renderer_->setIMsgSentColor(QColor());
    renderer_->setSmsRecColor(QColor());
    renderer_->setSmsSentColor(QColor());
    post([left = renderer_->members()](ExportObserver& observer) { observer.exportResulted(left); });
    switch (outcome.end) {
    case ExportJob::End::Written:
        finish(outcome, job_->sheetFromGenerateButton());
        break;
    case ExportJob::End::NothingToExport:
        post([](ExportObserver& observer) { observer.exportStopped(false); });
        computationStartTime = QDateTime();
        // Nothing to deliver: said, not left waiting, and Generate can be tapped again.
        reportFailure(outcome.failure);
        break;
    case ExportJob::End::Refused:
        post([](ExportObserver& observer) { observer.exportStopped(true); });
        break;
    }
    renderer_->setProgressHandler({});
    job_.reset();
    const MessagePdfRenderer::ProgressWait waited = renderer_->progressWait();
    const ExportObserver::RunCost cost{threadCpuSeconds() - cpu,
                                       static_cast<double>(wall.nsecsElapsed()) / 1e9,
                                       waited.seconds, waited.steps};
    // A run started from the window is measured from outside (bench/app); this is its inside.
    if (qEnvironmentVariableIsSet("PAPYRANT_PRINT_RUN_COST")) {
        ConsoleLog::write(QStringLiteral("Run cost: worker CPU %1 s, wall %2 s; %3 progress "
                                         "hand-overs, worker blocked %4 s in them")
                              .arg(cost.cpuSeconds, 0, 'f', 2)
                              .arg(cost.wallSeconds, 0, 'f', 2)
                              .arg(cost.progressWaits)
                              .arg(cost.progressWaitSeconds, 0, 'f', 3));
    }
    post([cost](ExportObserver& observer) { observer.exportEnded(cost); });
    // The thread holds the observer for its release on the interface thread.
    observer_.reset();
    running_ = false;
}

void ExportWorker::listAsRunning(ExportWorker* worker, bool running) {
    RunningExports& exports = runningExports();
    std::lock_guard guard(exports.lock);
    std::erase(exports.workers, worker);
    if (running) {
        exports.workers.push_back(worker);
    }
}

void ExportWorker::waitForRunsToLetGo() {
    RunningExports& exports = runningExports();
    const QDeadlineTimer deadline(kInterruptWaitMs);
    while (!deadline.hasExpired()) {
        {
            std::lock_guard guard(exports.lock);
            if (exports.workers.empty()) {
                break;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // A worker leaves the list only after handing its observer back; the screens it lets go of
    // are released here, while their views and the application object still stand.
    QCoreApplication::processEvents();
}

void ExportWorker::interruptRunning() {
    RunningExports& exports = runningExports();
    std::vector<std::shared_ptr<ExportWorker>> stopped;
    {
        std::lock_guard guard(exports.lock);
        for (ExportWorker* worker : exports.workers) {
            worker->interrupted_ = true;
            worker->renderer_->stop();
            stopped.push_back(worker->shared_from_this());
        }
    }
    // A stopped worker drops its open file and ends soon; the interface thread keeps serving
    // it meanwhile, as it may wait for a hand-over. A run that has just ended may still have its
    // last hand-over queued: it is delivered too.
    waitForRunsToLetGo();
    if (stopped.empty()) {
        return;
    }
    // What a worker still writes goes now, and no file is begun any more.
    QStringList removed = UnfinishedFiles::abandonAll();
    for (const auto& worker : stopped) {
        removed += worker->renderer_->droppedFiles();
    }
    for (QString& path : removed) {
        path = QFileInfo(path).fileName();
    }
    removed.removeDuplicates();
    VelmoraLogger::log(
        removed.isEmpty()
            ? QStringLiteral("Export interrupted: the application quit before the export ended")
            : QStringLiteral("Export interrupted: the application quit before the export ended; "
                             "the unfinished %1 removed")
                  .arg(removed.join(QStringLiteral(", ")) +
                       (removed.size() == 1 ? QStringLiteral(" was") : QStringLiteral(" were"))),
        Severity::Severe);
}

void ExportWorker::beginZipPacking() {
    renderer_->waitForFiles();
    renderer_->setFileEndedHandler({});
    zipPacker_.reset();
    if (settings_.zipCompress) {
        zipPacker_ = std::make_unique<BackgroundZipPacker>(VelmoraLogger::docsPath());
        renderer_->setFileEndedHandler(
            [packer = zipPacker_.get()](const QString& path) { packer->fileFinished(path); });
    }
}

void ExportWorker::report(const QString& text) {
    post([text](ExportObserver& observer) { observer.exportReported(text); });
}

QString ExportWorker::sheetTitle(qint64 messages) {
    return QStringLiteral("%1 %2 %3")
        .arg(translation(QStringLiteral("INFO2")))
        .arg(messages)
        .arg(translation(QStringLiteral("INFO3")));
}

QString ExportWorker::sendingText(qint64 messages) {
    return QStringLiteral("You are going to send %1 messages, please wait while I generate the "
                          "PDF...")
        .arg(messages);
}

void ExportWorker::finish(const ExportJob::Outcome& outcome, bool sheetFromGenerateButton) {
    const qint64 messages = outcome.messages;
    // Nothing reads a file, nor is the run over, before every file is written whole.
    renderer_->waitForFiles();
    // The first file that could not be written whole stopped the run; only the files before it
    // are left.
    const QString unwritten = renderer_->firstFailure();
    QString exportFailure = outcome.failure.isEmpty() ? unwritten : outcome.failure;
    renderer_->setFileEndedHandler({});
    std::unique_ptr<BackgroundZipPacker> packer = std::move(zipPacker_);
    if (interrupted_) {
        // The application is quitting: it says so in the log once the workers are done.
        packer.reset();
        post([](ExportObserver& observer) { observer.exportStopped(true); });
        return;
    }
    VelmoraLogger::log(QStringLiteral("Finalizing"), Severity::Dev);
    report(sendingText(messages));
    post([](ExportObserver& observer) { observer.exportStopped(false); });

    // A failure is never reported as success: without the files the delivery ways hand on, the
    // user is told why instead of being offered the sheet.
    QString failure = exportFailure.isEmpty()
                          ? ExportOutputCheck::failureReason(renderer_->generatedPDFs(), false,
                                                             computationStartTime)
                          : exportFailure;
    // The "Send" button reads the zip, so it comes only once the zip is closed.
    if (failure.isEmpty() && settings_.zipCompress) {
        ZipArchiveWriter zip;
        if (packer) {
            packer->finish();
        }
        if (zip.open(ExportFileNames::zipPath())) {
            for (qint64 n = 0; n < renderer_->generatedPDFs(); ++n) {
                if (packer) {
                    packer->addTo(zip, ExportFileNames::pdfPath(n),
                                  ExportFileNames::pdfFileName(n));
                } else {
                    zip.addFile(ExportFileNames::pdfPath(n), ExportFileNames::pdfFileName(n));
                }
            }
            zip.close();
        }
        failure = ExportOutputCheck::failureReason(renderer_->generatedPDFs(), true,
                                                   computationStartTime);
    }
    // Its deflated data go now, not after the sheet is up.
    packer.reset();
    if (!failure.isEmpty()) {
        reportFailure(failure, unwritten.isEmpty() ? 0 : renderer_->filesWrittenWhole());
        computationStartTime = QDateTime();
        return;
    }

    const auto seconds = static_cast<float>(
        static_cast<double>(computationStartTime.msecsTo(QDateTime::currentDateTime())) / 1000.0);
    VelmoraLogger::log(
        QString::asprintf("Generation took %f seconds", static_cast<double>(seconds)),
        Severity::Info);
    computationStartTime = QDateTime();
    VelmoraLogger::log(filesLine(renderer_->generatedPDFs(), settings_.zipCompress),
                       Severity::Info);

    const QString title = sheetTitle(messages);
    post([messages, title, sheetFromGenerateButton,
          zip = settings_.zipCompress](ExportObserver& observer) {
        observer.exportDelivered(messages, title, sheetFromGenerateButton, zip);
    });
}

QString ExportWorker::filesLine(qint64 pdfs, bool zip) {
    QString files = pdfs == 1 ? ExportFileNames::pdfFileName(0)
                              : QStringLiteral("%1 to %2")
                                    .arg(ExportFileNames::pdfFileName(0),
                                         ExportFileNames::pdfFileName(pdfs - 1));
    if (zip) {
        files += QStringLiteral(" and ") + QFileInfo(ExportFileNames::zipPath()).fileName();
    }
    return QStringLiteral("Export written: %1 in the folder %2")
        .arg(files, QDir::cleanPath(QFileInfo(VelmoraLogger::docsPath()).absoluteFilePath()));
}

void ExportWorker::reportFailure(const QString& reason, qint64 filesWritten) {
    const QString folder = VelmoraLogger::docsPath();
    const QString message =
        filesWritten > 0 ? translation(QStringLiteral("EXPSTOP"))
                               .arg(filesWritten)
                               .arg(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), reason)
                         : ExportOutputCheck::alertMessage(folder, reason);
    VelmoraLogger::log(filesWritten > 0 ? QStringLiteral("Export failed: %1; %2 files were written "
                                                         "whole before it")
                                              .arg(reason)
                                              .arg(filesWritten)
                                        : QStringLiteral("Export failed: %1").arg(reason),
                       Severity::Severe);
    post([message](ExportObserver& observer) { observer.exportFailed(message); });
}
