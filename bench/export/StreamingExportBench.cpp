// A real streaming export through the export screen, headless, over a generated generation-6
// message database: messages per second of worker CPU time, of all export threads and of the
// whole process (the interface thread's event loop included, run as the application runs it),
// wall time with and without the renderer's pauses, peak memory and PDF bytes per message, for
// 10,000 and 100,000 messages. With QT_QPA_PLATFORM=xcb on an X display the screen is drawn in a
// real window.
//
// bench_streaming_export                 both sizes, each database built and exported in a
//                                        process of its own so peak memory is the run's own
// bench_streaming_export --build N DIR   builds the sandbox with N messages in DIR
// bench_streaming_export --run N DIR     exports the sandbox in DIR and prints the figures
// bench_streaming_export --hostile       one conversation of huge messages instead: a 60 MB
//                                        text on one line, a 30 MB text of 500,000 lines and a
//                                        5 MB subject, from a handle whose id is 1 MB long
// bench_streaming_export --build-hostile DIR   builds that sandbox (then --run 4 DIR)
#include "bench/common/BenchProcess.h"
#include "bench/common/MeasuredExport.h"
#include "engine/ZipArchiveWriter.h"
#include "export/FasterMessagesViewController.h"
#include "platform/foundation/MemoryAllocator.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/VelmoraPreferences.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sqlite3.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kConversations = 1000;
constexpr int kSmsConversations = 700; // the rest are iMessage conversations
constexpr int kPictureEvery = 500;     // one message in 500 carries a photo
constexpr int kPhotos = 5;
constexpr double kPauseSeconds = 0.2;
constexpr int kPauseEvery = 500;

QString phonePath(const QString& dir, const char* path) {
    return dir + QStringLiteral("/device") + QString::fromLatin1(path);
}

// Message texts of a realistic mix: mostly short, some long, a few very long; mostly Latin
// script, some Cyrillic, Greek, Arabic, Chinese and Japanese, with emoji now and then.
class TextMaker {
public:
    QByteArray next() {
        const int roll = int(random_.bounded(100));
        int length = 0;
        if (roll < 50) {
            length = 8 + int(random_.bounded(40));
        } else if (roll < 85) {
            length = 40 + int(random_.bounded(120));
        } else if (roll < 98) {
            length = 160 + int(random_.bounded(840));
        } else {
            length = 1000 + int(random_.bounded(2000));
        }
        const int script = int(random_.bounded(100));
        const QStringList& words = script < 70   ? latin_
                                   : script < 78 ? cyrillic_
                                   : script < 83 ? greek_
                                   : script < 88 ? arabic_
                                                 : cjk_;
        QString text;
        while (text.size() < length) {
            if (!text.isEmpty() && !(script >= 88)) {
                text += u' ';
            }
            text += words.at(int(random_.bounded(qsizetype(words.size()))));
            if (random_.bounded(40) == 0) {
                text += QStringLiteral(" \U0001F600");
            }
        }
        return text.toUtf8();
    }

private:
    static QStringList split(const char* words) { return QString::fromUtf8(words).split(u' '); }
    QRandomGenerator random_{20131};
    const QStringList latin_ =
        split("see you tonight at the station I will be late sorry traffic is terrible did you "
              "get my message yes thanks call me when you can the meeting moved to Thursday "
              "let us have dinner together what time works for you okay perfect");
    const QStringList cyrillic_ = split("привет как дела увидимся завтра вечером спасибо большое "
                                        "хорошо позвони мне когда сможешь");
    const QStringList greek_ =
        split("γεια σου τι κάνεις τα λέμε αύριο ευχαριστώ πολύ καλά πάρε με τηλέφωνο");
    const QStringList arabic_ =
        split("مرحبا كيف حالك أراك غدا شكرا جزيلا حسنا اتصل بي عندما تستطيع");
    const QStringList cjk_ =
        split("你好 明天见 谢谢 好的 我们 晚上 一起 吃饭 こんにちは ありがとう "
              "また明日 よろしく お願いします");
};

// The hostile conversation's messages: text and subject, in UTF-8.
constexpr int kHostileMessages = 4;
std::vector<std::pair<QByteArray, QByteArray>> hostileMessages() {
    const QByteArray words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do ";
    QByteArray oneLine;
    oneLine.reserve(60 << 20);
    while (oneLine.size() < (60 << 20)) {
        oneLine += words;
    }
    QByteArray manyLines;
    manyLines.reserve(30 << 20);
    for (int i = 0; i < 500000; ++i) {
        manyLines += QByteArray::number(i) + ' ' + words.repeated(1 + i % 2) + '\n';
    }
    return {{oneLine, {}},
            {manyLines, {}},
            {QByteArray("A short text under a long subject"), words.repeated((5 << 20) / 64)},
            {QByteArray("An ordinary message after them"), {}}};
}

bool buildSandbox(int messages, const QString& dir, bool hostile = false) {
    BenchProcess::setEnvironment(dir, "6.1");
    QDir().mkpath(phonePath(dir, "/var/mobile/Library/Papyrant"));
    const QString attachments = phonePath(dir, "/var/mobile/Library/SMS/Attachments/bench");
    QDir().mkpath(attachments);
    // Camera-sized photos with enough detail that JPEG does not squeeze them to nothing.
    QRandomGenerator pixels(7);
    for (int p = 0; p < kPhotos; ++p) {
        QImage photo(1600, 1200, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient gradient(0, 0, 1600, 1200);
        gradient.setColorAt(0, QColor::fromHsv(p * 60, 180, 220));
        gradient.setColorAt(1, QColor::fromHsv((p * 60 + 120) % 360, 200, 90));
        painter.fillRect(photo.rect(), gradient);
        for (int i = 0; i < 400; ++i) {
            painter.setBrush(QColor::fromRgb(pixels.generate()));
            painter.drawEllipse(QPointF(pixels.bounded(1600), pixels.bounded(1200)),
                                pixels.bounded(80), pixels.bounded(80));
        }
        painter.end();
        photo.save(QStringLiteral("%1/IMG_%2.jpg").arg(attachments).arg(p), "JPEG", 85);
    }

    sqlite3* db = nullptr;
    const QByteArray dbPath = phonePath(dir, "/var/mobile/Library/SMS/sms.db").toUtf8();
    if (sqlite3_open(dbPath.constData(), &db) != SQLITE_OK) {
        return false;
    }
    // The phone's handle-schema tables, with the index on the handle and date that its own
    // database keeps for conversation reads.
    const char* schema =
        "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL,"
        " country TEXT, service TEXT NOT NULL, uncanonicalized_id TEXT, UNIQUE (id, service));"
        "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT "
        "NULL, text TEXT, handle_id INTEGER DEFAULT 0, subject TEXT, service TEXT, date INTEGER,"
        " is_from_me INTEGER DEFAULT 0, is_read INTEGER DEFAULT 0, is_sent INTEGER DEFAULT 0);"
        "CREATE INDEX message_idx_handle ON message (handle_id, date);"
        "CREATE TABLE attachment (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT "
        "NULL, filename TEXT, uti TEXT, mime_type TEXT);"
        "CREATE TABLE message_attachment_join (message_id INTEGER, attachment_id INTEGER,"
        " UNIQUE(message_id, attachment_id));"
        "BEGIN;";
    bool ok = sqlite3_exec(db, schema, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* handle = nullptr;
    sqlite3_stmt* message = nullptr;
    sqlite3_stmt* attachment = nullptr;
    sqlite3_stmt* join = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db, "INSERT INTO handle (ROWID, id, service) VALUES (?, ?, ?)", -1,
                            &handle, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db,
                            "INSERT INTO message (ROWID, guid, text, handle_id, service, date,"
                            " is_from_me, is_read, is_sent) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            -1, &message, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db,
                            "INSERT INTO attachment (ROWID, guid, filename, uti, mime_type) "
                            "VALUES (?, ?, ?, 'public.jpeg', 'image/jpeg')",
                            -1, &attachment, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "INSERT INTO message_attachment_join VALUES (?, ?)", -1, &join,
                            nullptr) == SQLITE_OK;
    for (int h = 1; ok && h <= kConversations; ++h) {
        const bool sms = h <= kSmsConversations;
        QByteArray id = sms ? QByteArray("+1555") + QByteArray::number(1000000 + h * 37)
                            : QByteArray("friend") + QByteArray::number(h) + "@example.com";
        if (hostile && h == 1) {
            id = "+1555" + QByteArray(1 << 20, '7');
        }
        sqlite3_bind_int(handle, 1, h);
        sqlite3_bind_text(handle, 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(handle, 3, sms ? "SMS" : "iMessage", -1, SQLITE_STATIC);
        ok = sqlite3_step(handle) == SQLITE_DONE;
        sqlite3_reset(handle);
    }
    TextMaker texts;
    QRandomGenerator random(99);
    int attachments_ = 0;
    if (hostile) {
        sqlite3_stmt* withSubject = nullptr;
        ok = ok && sqlite3_prepare_v2(db,
                                      "INSERT INTO message (ROWID, guid, text, handle_id, subject,"
                                      " service, date, is_from_me, is_read, is_sent) VALUES (?, "
                                      "?, ?, 1, ?, 'SMS', ?, 0, 1, 0)",
                                      -1, &withSubject, nullptr) == SQLITE_OK;
        int m = 0;
        for (const auto& [text, subject] : hostileMessages()) {
            ++m;
            const QByteArray guid = "M-" + QByteArray::number(m);
            sqlite3_bind_int(withSubject, 1, m);
            sqlite3_bind_text(withSubject, 2, guid.constData(), int(guid.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(withSubject, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            if (subject.isEmpty()) {
                sqlite3_bind_null(withSubject, 4);
            } else {
                sqlite3_bind_text(withSubject, 4, subject.constData(), int(subject.size()),
                                  SQLITE_TRANSIENT);
            }
            sqlite3_bind_int(withSubject, 5, 400000000 + m * 30);
            ok = ok && sqlite3_step(withSubject) == SQLITE_DONE;
            sqlite3_reset(withSubject);
        }
        sqlite3_finalize(withSubject);
        messages = 0;
    }
    for (int m = 1; ok && m <= messages; ++m) {
        // Some conversations are much longer than others.
        const double u = random.generateDouble();
        const int h = 1 + int(u * u * kConversations) % kConversations;
        const bool sms = h <= kSmsConversations;
        const QByteArray guid = "M-" + QByteArray::number(m);
        const QByteArray text = texts.next();
        const int fromMe = int(random.bounded(2));
        sqlite3_bind_int(message, 1, m);
        sqlite3_bind_text(message, 2, guid.constData(), int(guid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(message, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(message, 4, h);
        sqlite3_bind_text(message, 5, sms ? "SMS" : "iMessage", -1, SQLITE_STATIC);
        sqlite3_bind_int(message, 6, 400000000 + m * 30);
        sqlite3_bind_int(message, 7, fromMe);
        sqlite3_bind_int(message, 8, 1 - fromMe);
        sqlite3_bind_int(message, 9, fromMe);
        ok = sqlite3_step(message) == SQLITE_DONE;
        sqlite3_reset(message);
        if (ok && m % kPictureEvery == 0) {
            ++attachments_;
            const QByteArray file =
                "~/Library/SMS/Attachments/bench/IMG_" + QByteArray::number(m % kPhotos) + ".jpg";
            const QByteArray aguid = "A-" + QByteArray::number(attachments_);
            sqlite3_bind_int(attachment, 1, attachments_);
            sqlite3_bind_text(attachment, 2, aguid.constData(), int(aguid.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(attachment, 3, file.constData(), int(file.size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(attachment) == SQLITE_DONE;
            sqlite3_reset(attachment);
            sqlite3_bind_int(join, 1, m);
            sqlite3_bind_int(join, 2, attachments_);
            ok = ok && sqlite3_step(join) == SQLITE_DONE;
            sqlite3_reset(join);
        }
    }
    for (sqlite3_stmt* st : {handle, message, attachment, join}) {
        sqlite3_finalize(st);
    }
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

using MeasuredExportScreen = MeasuredExport<FasterMessagesViewController>;

int runExport(int messages, const QString& dir) {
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

    const QString docs = phonePath(dir, "/var/mobile/Library/Papyrant");
    qint64 pdfBytes = 0;
    const qint64 files = screen->generatedPDFs();
    for (qint64 n = 0; n < files; ++n) {
        pdfBytes += QFileInfo(QStringLiteral("%1/message-%2.pdf").arg(docs).arg(n)).size();
    }
    const qint64 zipBytes = QFileInfo(docs + QStringLiteral("/message.zip")).size();
    const qint64 log = QFileInfo(docs + QStringLiteral("/Papyrant.log")).size();
    qint64 longestLogLine = 0;
    {
        QFile logFile(docs + QStringLiteral("/Papyrant.log"));
        if (logFile.open(QIODevice::ReadOnly)) {
            while (!logFile.atEnd()) {
                longestLogLine = std::max<qint64>(longestLogLine, logFile.readLine().size());
            }
        }
    }
    // The zip's own share of the worker's time, packed again here.
    const double zipStart = BenchProcess::threadCpuSeconds();
    {
        ZipArchiveWriter zip;
        zip.open(dir + QStringLiteral("/again.zip"));
        for (qint64 n = 0; n < files; ++n) {
            zip.addFile(QStringLiteral("%1/message-%2.pdf").arg(docs).arg(n),
                        QStringLiteral("message-%1.pdf").arg(n));
        }
    }
    const double zipCpu = BenchProcess::threadCpuSeconds() - zipStart;

    const qint64 drawn = screen->extractionCounter();
    const qint64 blocks = screen->tAlreadyWritten();
    const double pauses = double(blocks / kPauseEvery) * kPauseSeconds;
    const double cpu = screen->workerCpuSeconds;
    const double wall = screen->workerWallSeconds;
    std::printf("messages in database        %d (%d conversations)\n", messages, kConversations);
    std::printf("messages exported           %lld (%lld blocks with separators), %lld files\n",
                static_cast<long long>(drawn), static_cast<long long>(blocks),
                static_cast<long long>(files));
    std::printf("worker CPU time             %.2f s (zip share about %.2f s)\n", cpu, zipCpu);
    std::printf("messages per CPU second     %.0f\n", cpu > 0 ? double(drawn) / cpu : 0.0);
    BenchProcess::printProcessCpu(screen->processCpuSeconds, screen->interfaceCpuSeconds,
                                  static_cast<long long>(drawn));
    screen->printProgressHandshake();
    std::printf("wall time                   %.2f s\n", wall);
    std::printf("wall time without pauses    %.2f s (%lld pauses of %.1f s)\n", wall - pauses,
                static_cast<long long>(blocks / kPauseEvery), kPauseSeconds);
    std::printf("resident memory before run  %ld KiB\n", rssBefore);
    std::printf("peak resident during run    %ld KiB (VmHWM %ld KiB)\n", peakRss.load(),
                BenchProcess::statusKilobytes("VmHWM"));
    std::printf("PDF bytes per message       %.0f (PDF %lld bytes, zip %lld bytes)\n",
                drawn > 0 ? double(pdfBytes) / double(drawn) : 0.0,
                static_cast<long long>(pdfBytes), static_cast<long long>(zipBytes));
    std::printf("log file                    %lld bytes, longest line %lld bytes\n",
                static_cast<long long>(log), static_cast<long long>(longestLogLine));
    std::fflush(stdout);
    // The worker hands its last hold on the screen to this thread as it ends; the screen must
    // go while the application is still there, so wait for that before leaving.
    const std::weak_ptr<MeasuredExportScreen> last = screen;
    screen.reset();
    root.reset();
    window.reset();
    QElapsedTimer grace;
    grace.start();
    while (!last.expired() && grace.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return drawn == messages ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    MemoryAllocator::keepLargeBlocksForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QStringLiteral("--build")) {
        return buildSandbox(args.at(2).toInt(), args.at(3)) ? 0 : 1;
    }
    if (args.size() == 4 && args.at(1) == QStringLiteral("--run")) {
        return runExport(args.at(2).toInt(), args.at(3));
    }
    if (args.size() == 3 && args.at(1) == QStringLiteral("--build-hostile")) {
        return buildSandbox(0, args.at(2), true) ? 0 : 1;
    }
    if (args.size() == 2 && args.at(1) == QStringLiteral("--hostile")) {
        QTemporaryDir dir;
        if (QProcess::execute(args.at(0), {QStringLiteral("--build-hostile"), dir.path()}) != 0) {
            std::fprintf(stderr, "could not build the database\n");
            return 1;
        }
        std::printf("== one conversation of huge messages\n");
        std::fflush(stdout);
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        run.start(args.at(0),
                  {QStringLiteral("--run"),
                   QString::number(kHostileMessages), dir.path()});
        run.waitForFinished(-1);
        return run.exitCode();
    }
    QList<int> sizes{10000, 100000};
    if (args.size() == 2) {
        sizes = {args.at(1).toInt()};
    }
    for (const int size : sizes) {
        QTemporaryDir dir;
        QElapsedTimer timer;
        timer.start();
        if (QProcess::execute(
                args.at(0), {QStringLiteral("--build"), QString::number(size), dir.path()}) != 0) {
            std::fprintf(stderr, "could not build the database\n");
            return 1;
        }
        std::printf("== %d messages (database built in %.1f s)\n", size,
                    double(timer.elapsed()) / 1000.0);
        std::fflush(stdout);
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        run.start(args.at(0), {QStringLiteral("--run"), QString::number(size), dir.path()});
        run.waitForFinished(-1);
        if (run.exitCode() != 0) {
            std::fprintf(stderr, "the export run failed (%d)\n", run.exitCode());
            return 1;
        }
    }
    return 0;
}
