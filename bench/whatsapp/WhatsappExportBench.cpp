// The WhatsApp export against the SMS streaming export on the same messages, same machine, same
// run: bench_streaming_export builds its generation-6 message database; the same texts, senders,
// times and photos are then written into a WhatsApp store (one chat per conversation) and both
// exports run headless through their export screens, each in a process of its own so that peak
// memory is the run's own. Prints messages per second of worker CPU time, wall time and peak
// memory for 10,000 and 100,000 messages.
//
// bench_whatsapp_export                  both sizes
// bench_whatsapp_export N                one size
// bench_whatsapp_export --build N DIR    builds both databases with N messages in DIR
// bench_whatsapp_export --run N DIR      exports the WhatsApp store in DIR and prints the figures
// bench_whatsapp_export --hostile        one chat of the huge messages of bench_streaming_export
//                                        --hostile (a 60 MB text on one line, a 30 MB text of
//                                        500,000 lines), then two short ones
// bench_whatsapp_export --build-hostile DIR   builds that store (then --run 4 DIR)
#include "bench/common/BenchProcess.h"
#include "bench/common/MeasuredExport.h"
#include "platform/foundation/MemoryAllocator.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/VelmoraPreferences.h"
#include "whatsapp/WhatsappMessagesViewController.h"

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

// runExport builds one JID for each handle ROWID from 1 to this count, with the same 4915100000 +
// ROWID formula convert uses for ZCONTACTJID.
constexpr int kConversations = 1000;

// container and store derive every path from dir, so the store convert writes is the one runExport
// later hands the screen.
QString container(const QString& dir) {
    return dir + QStringLiteral("/device/var/mobile/Containers/Data/Application/BENCH");
}

QString store(const QString& dir) {
    return container(dir) + QStringLiteral("/Documents/ChatStorage.sqlite");
}

// Copies the SMS database's messages into a WhatsApp store, photos below the container.
bool convert(const QString& dir) {
    // Photos go below the container's Library/Media/bench, which matches the relative
    // 'Media/bench/<name>' paths the script writes to ZMEDIALOCALPATH.
    const QString media = container(dir) + QStringLiteral("/Library/Media/bench");
    QDir().mkpath(media);
    QDir().mkpath(QFileInfo(store(dir)).path());
    const QString attachments =
        dir + QStringLiteral("/device/var/mobile/Library/SMS/Attachments/bench");
    // Files are copied under their own names; the script strips the
    // '~/Library/SMS/Attachments/bench/' prefix from each attachment filename, so the stored paths
    // name these copies.
    for (const QString& name : QDir(attachments).entryList(QDir::Files)) {
        QFile::copy(attachments + u'/' + name, media + u'/' + name);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(store(dir)).constData(), &db) != SQLITE_OK) {
        return false;
    }
    const QByteArray sms =
        QFile::encodeName(dir + QStringLiteral("/device/var/mobile/Library/SMS/sms.db"));
    const QByteArray script =
        "ATTACH DATABASE '" + sms +
        "' AS sms;"
        "CREATE TABLE ZWACHATSESSION (Z_PK INTEGER PRIMARY KEY, ZCONTACTJID VARCHAR,"
        " ZPARTNERNAME VARCHAR);"
        "CREATE TABLE ZWAGROUPMEMBER (Z_PK INTEGER PRIMARY KEY, ZCHATSESSION INTEGER,"
        " ZCONTACTNAME VARCHAR, ZMEMBERJID VARCHAR);"
        "CREATE TABLE ZWAMEDIAITEM (Z_PK INTEGER PRIMARY KEY, ZMEDIALOCALPATH VARCHAR);"
        "CREATE TABLE ZWAMESSAGE (Z_PK INTEGER PRIMARY KEY, ZISFROMME INTEGER,"
        " ZCHATSESSION INTEGER, ZGROUPMEMBER INTEGER, ZMEDIAITEM INTEGER, ZMESSAGEDATE TIMESTAMP,"
        " ZFROMJID VARCHAR, ZPUSHNAME VARCHAR, ZTEXT VARCHAR);"
        "CREATE INDEX ZWAMESSAGE_ZCHATSESSION_INDEX ON ZWAMESSAGE (ZCHATSESSION);"
        "INSERT INTO ZWACHATSESSION SELECT ROWID, printf('%d@s.whatsapp.net', 4915100000 + ROWID),"
        " printf('Friend %d', ROWID) FROM sms.handle;"
        "INSERT INTO ZWAMEDIAITEM SELECT a.ROWID, 'Media/bench/' || replace(a.filename,"
        " '~/Library/SMS/Attachments/bench/', '') FROM sms.attachment a;"
        // Received messages of every other conversation carry no pushed name, so the name
        // lookup is part of the measure.
        "INSERT INTO ZWAMESSAGE SELECT m.ROWID, m.is_from_me, m.handle_id, NULL,"
        " (SELECT attachment_id FROM sms.message_attachment_join j WHERE j.message_id = m.ROWID),"
        " m.date, CASE WHEN m.is_from_me THEN NULL ELSE printf('%d@s.whatsapp.net', 4915100000 +"
        " m.handle_id) END, CASE WHEN m.handle_id % 2 = 0 THEN 'Push' END, m.text"
        " FROM sms.message m;";
    // sqlite3_exec runs the statements in order and stops at the first error. The CREATE TABLEs
    // have no IF NOT EXISTS, so converting the same dir a second time fails.
    const bool ok = sqlite3_exec(db, script.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

using MeasuredScreen = MeasuredExport<WhatsappMessagesViewController>;

// Body of the --run child. It sets up the preferences and a window with animations off, then
// presents the measured export screen for the store in dir. processEvents lets the presentation
// run before the memory baseline is taken.
int runExport(int messages, const QString& dir) {
    BenchProcess::setEnvironment(dir, "8.1");
    auto* preferences = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
    preferences->setPreferences(
        VelmoraPreferences::Dictionary{{QStringLiteral("maxPages"), QStringLiteral("200")},
                                       {QStringLiteral("exportImages"), QStringLiteral("1")},
                                       {QStringLiteral("zipCompress"), QStringLiteral("1")}});
    QList<QStringList> jids;
    for (int h = 1; h <= kConversations; ++h) {
        jids.append(QStringList{QStringLiteral("%1@s.whatsapp.net").arg(4915100000LL + h)});
    }
    View::setAnimationsEnabled(false);
    Application application;
    auto window = std::make_shared<Window>(Screen::mainScreen().bounds());
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto screen = std::make_shared<MeasuredScreen>(std::nullopt, jids);
    screen->setWapDBPath(store(dir));
    root->presentModalViewController(screen, false);
    QCoreApplication::processEvents();

    // The sampler polls VmRSS every 20 ms and keeps the maximum. A peak shorter than one poll can
    // slip past it, so the kernel's own high-water mark VmHWM is printed beside it.
    const long rssBefore = BenchProcess::statusKilobytes("VmRSS");
    std::atomic<bool> sampling = true;
    std::atomic<long> peakRss = rssBefore;
    std::thread sampler([&] {
        while (sampling) {
            peakRss = std::max(peakRss.load(), BenchProcess::statusKilobytes("VmRSS"));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    if (!screen->generateAndWait()) {
        std::fprintf(stderr, "Generate did not take the tap\n");
        return 1;
    }
    // Stopped only after generateAndWait returns, so the sampled peak covers the whole export.
    sampling = false;
    sampler.join();

    const qint64 drawn = screen->extractionCounter();
    const qint64 blocks = screen->tAlreadyWritten();
    const double cpu = screen->workerCpuSeconds;
    const double wall = screen->workerWallSeconds;
    // Integer division gives 0.2 s for each full 500 blocks: 100,000 blocks → 200 × 0.2 = 40 s
    // taken off the wall time below; 499 blocks → none.
    const double pauses = double(blocks / 500) * 0.2;
    std::printf("messages exported           %lld (%lld blocks with separators), %lld files\n",
                static_cast<long long>(drawn), static_cast<long long>(blocks),
                static_cast<long long>(screen->generatedPDFs()));
    std::printf("worker CPU time             %.2f s\n", cpu);
    std::printf("messages per CPU second     %.0f\n", cpu > 0 ? double(drawn) / cpu : 0.0);
    BenchProcess::printProcessCpu(screen->processCpuSeconds, screen->interfaceCpuSeconds,
                                  static_cast<long long>(drawn));
    screen->printProgressHandshake();
    std::printf("wall time                   %.2f s\n", wall);
    std::printf("wall time without pauses    %.2f s\n", wall - pauses);
    std::printf("resident memory before run  %ld KiB\n", rssBefore);
    std::printf("peak resident during run    %ld KiB (VmHWM %ld KiB)\n", peakRss.load(),
                BenchProcess::statusKilobytes("VmHWM"));
    std::fflush(stdout);
    // The screen hierarchy is released while the application still exists.
    root.reset();
    // Exit code 2 when fewer or more messages were drawn than requested. The parent treats any
    // nonzero code as a failed run; the hostile run passes 4, for its four messages.
    return drawn == messages ? 0 : 2;
}

// ForwardedChannels sends the child's output straight to this process's stdout and stderr, which
// is why main flushes its own headings before each start. waitForFinished(-1) waits with no
// timeout. A crashed child yields 1, otherwise its exit code.
int runChild(const QString& program, const QStringList& arguments) {
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(program, arguments);
    run.waitForFinished(-1);
    return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Called before QApplication or anything else allocates.
    MemoryAllocator::keepLargeBlocksForReuse();
    // Runs headless on the offscreen platform unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child mode is checked first, so a --run child never looks for the SMS bench program.
    if (args.size() == 4 && args.at(1) == QStringLiteral("--run")) {
        return runExport(args.at(2).toInt(), args.at(3));
    }
    // The SMS bench is expected next to this binary.
    const QString sms = QFileInfo(args.at(0)).path() + QStringLiteral("/bench_streaming_export");
    if (args.size() == 4 && args.at(1) == QStringLiteral("--build")) {
        // Succeeds only if the SMS build exits 0 and the conversion also succeeds.
        return runChild(sms, {QStringLiteral("--build"), args.at(2), args.at(3)}) == 0 &&
                       convert(args.at(3))
                   ? 0
                   : 1;
    }
    if (args.size() == 3 && args.at(1) == QStringLiteral("--build-hostile")) {
        return runChild(sms, {QStringLiteral("--build-hostile"), args.at(2)}) == 0 &&
                       convert(args.at(2))
                   ? 0
                   : 1;
    }
    if (args.size() == 2 && args.at(1) == QStringLiteral("--hostile")) {
        // The temporary directory and both databases are removed when this scope ends.
        QTemporaryDir dir;
        if (runChild(sms, {QStringLiteral("--build-hostile"), dir.path()}) != 0 ||
            !convert(dir.path())) {
            std::fprintf(stderr, "could not build the databases\n");
            return 1;
        }
        std::printf("== one chat of huge messages, WhatsApp export\n");
        std::fflush(stdout);
        return runChild(args.at(0), {QStringLiteral("--run"), QStringLiteral("4"), dir.path()});
    }
    // A single argument that matches no option is read as the size; text that is not a number
    // gives 0.
    QList<int> sizes{10000, 100000};
    if (args.size() == 2) {
        sizes = {args.at(1).toInt()};
    }
    // Each size gets a fresh directory and database pair. Both exports run in child processes of
    // their own, SMS first, and the first failure ends main with 1.
    for (const int size : sizes) {
        QTemporaryDir dir;
        if (runChild(sms, {QStringLiteral("--build"), QString::number(size), dir.path()}) != 0 ||
            !convert(dir.path())) {
            std::fprintf(stderr, "could not build the databases\n");
            return 1;
        }
        std::printf("== %d messages, SMS streaming export\n", size);
        std::fflush(stdout);
        if (runChild(sms, {QStringLiteral("--run"), QString::number(size), dir.path()}) != 0) {
            return 1;
        }
        std::printf("== %d messages, WhatsApp export\n", size);
        std::fflush(stdout);
        if (runChild(args.at(0), {QStringLiteral("--run"), QString::number(size), dir.path()}) !=
            0) {
            return 1;
        }
    }
    return 0;
}
