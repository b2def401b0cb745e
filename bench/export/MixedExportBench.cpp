// A real mixed-mode export (every chosen conversation on one time line) through the export
// screen, headless, over the generated generation-6 database of bench_streaming_export (1,000
// conversations): messages per second of worker CPU time, wall time with and without the
// pauses, and peak memory, for 20,000, 100,000 and 200,000 messages; at 100,000 and 200,000 the
// streaming export of the same database runs too, for comparison.
//
// bench_mixed_export               all sizes, each database built and each export run in a
//                                  process of its own so peak memory is the run's own
// bench_mixed_export N...          only these sizes
// bench_mixed_export --run N DIR   exports the sandbox in DIR in mixed mode and prints figures
// bench_mixed_export --hostile     the huge messages of bench_streaming_export --hostile (a 60 MB
//                                  text on one line, a 30 MB text of 500,000 lines, a 5 MB
//                                  subject), from a handle with an ordinary id: each is split
//                                  across thousands of pages
#include "bench/common/BenchProcess.h"
#include "bench/common/MeasuredExport.h"
#include "export/FasterMessagesViewController.h"
#include "platform/foundation/MemoryAllocator.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/VelmoraPreferences.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <thread>

namespace {

constexpr int kConversations = 1000;
constexpr int kSmsConversations = 700; // as bench_streaming_export builds them

using MeasuredExportScreen = MeasuredExport<FasterMessagesViewController>;

int runMixedExport(int messages, const QString& dir) {
    BenchProcess::setEnvironment(dir, "6.1");
    auto* store = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
    store->setPreferences(
        VelmoraPreferences::Dictionary{{QStringLiteral("maxPages"), QStringLiteral("200")},
                                       {QStringLiteral("exportImages"), QStringLiteral("1")},
                                       {QStringLiteral("zipCompress"), QStringLiteral("1")}});
    QList<QStringList> gids;
    QList<QStringList> guids;
    for (int h = 1; h <= kConversations; ++h) {
        (h <= kSmsConversations ? gids : guids).append(QStringList{QString::number(h)});
    }

    View::setAnimationsEnabled(false);
    Application application;
    auto window = std::make_shared<Window>(Screen::mainScreen().bounds());
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto screen = std::make_shared<MeasuredExportScreen>(gids, guids);
    root->presentModalViewController(screen, false);
    QCoreApplication::processEvents();
    if (!UserInput::toggle(*screen->mixChronologicallySwitch())) {
        std::fprintf(stderr, "the mixed-mode switch did not take the toggle\n");
        return 1;
    }

    const long rssBefore = BenchProcess::statusKilobytes("VmRSS");
    std::atomic<bool> sampling = true;
    std::atomic<long> peakRss = rssBefore;
    std::thread sampler([&] {
        while (sampling) {
            peakRss = std::max(peakRss.load(), BenchProcess::statusKilobytes("VmRSS"));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // Work the export hands to other threads counts too, and so does the interface thread's.
    if (!screen->generateAndWait()) {
        std::fprintf(stderr, "Generate did not take the tap\n");
        return 1;
    }
    sampling = false;
    sampler.join();

    const qint64 records = screen->totalMessages();
    const qint64 blocks = screen->tAlreadyWritten();
    const double cpu = screen->workerCpuSeconds;
    const double wall = screen->workerWallSeconds;
    const QString docs = dir + QStringLiteral("/device/var/mobile/Library/Papyrant");
    qint64 pdfBytes = 0;
    for (qint64 n = 0; n < screen->generatedPDFs(); ++n) {
        pdfBytes += QFileInfo(QStringLiteral("%1/message-%2.pdf").arg(docs).arg(n)).size();
    }
    std::printf("mixed export of             %d messages (%d conversations)\n", messages,
                kConversations);
    std::printf("records on the time line    %lld (pictures included), %lld blocks drawn, "
                "%lld files\n",
                static_cast<long long>(records), static_cast<long long>(blocks),
                static_cast<long long>(screen->generatedPDFs()));
    std::printf("worker CPU time             %.2f s\n", cpu);
    std::printf("messages per CPU second     %.0f\n", cpu > 0 ? double(messages) / cpu : 0.0);
    BenchProcess::printProcessCpu(screen->processCpuSeconds, screen->interfaceCpuSeconds, messages);
    screen->printProgressHandshake();
    std::printf("wall time                   %.2f s (with the pauses of 0.5 s every 500 blocks)\n",
                wall);
    std::printf("resident memory before run  %ld KiB\n", rssBefore);
    std::printf("peak resident during run    %ld KiB (VmHWM %ld KiB)\n", peakRss.load(),
                BenchProcess::statusKilobytes("VmHWM"));
    std::printf("PDF bytes                   %lld\n", static_cast<long long>(pdfBytes));
    std::fflush(stdout);
    root.reset();
    return 0;
}

int runChild(const QString& program, const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(program, arguments);
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

// The hostile sandbox's handle id is 1 MB long; quoted in every header it leaves no room for a
// body on any page, so the mixed run would skip the messages instead of splitting them.
bool buildHostile(const QString& streaming, const QString& dir) {
    if (runChild(streaming, {QStringLiteral("--build-hostile"), dir}) != 0) {
        return false;
    }
    sqlite3* db = nullptr;
    const QByteArray path =
        QFile::encodeName(dir + QStringLiteral("/device/var/mobile/Library/SMS/sms.db"));
    bool ok = sqlite3_open(path.constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "UPDATE handle SET id = '+15551234567' WHERE ROWID = 1", nullptr,
                           nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    MemoryAllocator::keepLargeBlocksForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QStringLiteral("--run")) {
        return runMixedExport(args.at(2).toInt(), args.at(3));
    }
    // The database generator and the streaming export are bench_streaming_export's own.
    const QString streaming =
        QFileInfo(args.at(0)).absolutePath() + QStringLiteral("/bench_streaming_export");
    if (args.size() == 2 && args.at(1) == QStringLiteral("--hostile")) {
        QTemporaryDir dir;
        if (!buildHostile(streaming, dir.path())) {
            std::fprintf(stderr, "could not build the database\n");
            return 1;
        }
        std::printf("== one conversation of huge messages\n");
        std::fflush(stdout);
        return runChild(args.at(0), {QStringLiteral("--run"), QStringLiteral("4"), dir.path()});
    }
    QList<int> sizes{20000, 100000, 200000};
    if (args.size() > 1) {
        sizes.clear();
        for (const QString& size : args.mid(1)) {
            sizes << size.toInt();
        }
    }
    for (const int size : sizes) {
        QTemporaryDir dir;
        if (runChild(streaming, {QStringLiteral("--build"), QString::number(size), dir.path()}) !=
            0) {
            std::fprintf(stderr, "could not build the database\n");
            return 1;
        }
        std::printf("== %d messages\n", size);
        std::fflush(stdout);
        if (runChild(args.at(0), {QStringLiteral("--run"), QString::number(size), dir.path()}) !=
            0) {
            std::fprintf(stderr, "the mixed export failed\n");
            return 1;
        }
        if (size >= 100000) {
            std::printf("-- streaming export of the same database\n");
            std::fflush(stdout);
            // A fresh data folder: the streaming run must not find the mixed run's files.
            QDir(dir.path() + QStringLiteral("/device/var/mobile/Library/Papyrant"))
                .removeRecursively();
            QDir().mkpath(dir.path() + QStringLiteral("/device/var/mobile/Library/Papyrant"));
            runChild(streaming, {QStringLiteral("--run"), QString::number(size), dir.path()});
        }
    }
    return 0;
}
