// Builds the conversation list screen headlessly over a message database of 10,000
// conversations and prints the processor time taken to load and build the list and the number
// of table cells made. Arguments: [SMS conversations] [iMessage conversations]
// (default 5000 and 5000).
#include "conversations/RootViewController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <set>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

// User plus system time of the whole process, so work on any thread during the measured interval
// counts.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The handle layout of a generation-6 database.
bool buildDatabase(const QString& path, int smsCount, int iMessageCount) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        return false;
    }
    // The trailing BEGIN opens one transaction for every insert, committed only if all of them
    // succeed.
    const char* schema =
        "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT,"
        " country TEXT, service TEXT NOT NULL, uncanonicalized_id TEXT, UNIQUE (id, service));"
        "BEGIN;";
    // Each step runs only while ok holds, so after a failure the rest is skipped; finalizing a
    // statement that was never prepared is a no-op.
    bool ok = sqlite3_exec(db, schema, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO handle (id, country, service) VALUES (?, ?, ?)",
                                  -1, &insert, nullptr) == SQLITE_OK;
    for (int i = 1; ok && i <= smsCount + iMessageCount; ++i) {
        const bool sms = i <= smsCount;
        const QByteArray id = sms ? QByteArray("+1555") + QByteArray::number(1000000 + i)
                                  : QByteArray("friend") + QByteArray::number(i) + "@example.com";
        // SQLITE_TRANSIENT makes SQLite copy the id, which is freed at the end of each pass; the
        // literals below stay alive and can be bound static.
        sqlite3_bind_text(insert, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, "us", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, sms ? "SMS" : "iMessage", -1, SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        // Reset lets the one prepared statement run again for the next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Keeps the address of every cell the list hands out; the set counts each distinct cell once, so a
// cell returned again for another row is not counted twice.
class CountingList : public RootViewController {
public:
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* tableView,
                                                         const IndexPath& indexPath) override {
        auto cell = RootViewController::cellForRowAtIndexPath(tableView, indexPath);
        cells.insert(cell.get());
        return cell;
    }
    std::set<const TableViewCell*> cells;
};

} // namespace

int main(int argc, char** argv) {
    // Set before the application is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An argument that is not a number gives 0 conversations of that kind.
    const int smsCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    const int iMessageCount = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5000;

    QTemporaryDir sandbox;
    const QString deviceRoot = sandbox.path() + QStringLiteral("/device");
    QDir().mkpath(deviceRoot + QStringLiteral("/var/mobile/Library/SMS"));
    QDir().mkpath(deviceRoot + QStringLiteral("/var/mobile/Library/Papyrant"));
    qputenv("PAPYRANT_SANDBOX", sandbox.path().toUtf8());
    qputenv("PAPYRANT_DEVICE_ROOT", deviceRoot.toUtf8());
    qputenv("PAPYRANT_SETTINGS", (sandbox.path() + QStringLiteral("/papyrant.ini")).toUtf8());
    qputenv("PAPYRANT_SYSTEM_VERSION", "6.1.4");
    qputenv("PAPYRANT_DEVICE_MODEL", "iPhone");
    if (!buildDatabase(deviceRoot + QStringLiteral("/var/mobile/Library/SMS/sms.db"), smsCount,
                       iMessageCount)) {
        std::fprintf(stderr, "cannot build the message database\n");
        return 1;
    }

    View::setAnimationsEnabled(false);
    auto window = std::make_shared<Window>(Screen::mainScreen().bounds());
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    auto list = std::make_shared<CountingList>();
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = cpuSeconds();
    // Processing pending events inside the timed span lets work queued by the presentation count
    // as part of loading.
    root->presentViewController(list, false);
    QCoreApplication::processEvents();
    const double cpu = cpuSeconds() - cpuBefore;
    const qint64 wallMs = wall.elapsed();

    // The listed counts come from the screen's model, so they show how many of the built handles
    // it loaded.
    std::printf("conversations: %d SMS + %d iMessage, listed %lld + %lld\n", smsCount,
                iMessageCount, static_cast<long long>(list->model().smsAddressList().size()),
                static_cast<long long>(list->model().iMessageAddressList().size()));
    std::printf("load and build the list: %.3f s CPU (%.3f s wall)\n", cpu,
                static_cast<double>(wallMs) / 1000.0);
    std::printf("table cells created: %zu\n", list->cells.size());
    std::fflush(stdout);
    // Teardown runs in order: dismiss and release the list, process pending events, and only then
    // release the window and root controller.
    root->dismissViewControllerAnimated(false);
    list.reset();
    QCoreApplication::processEvents();
    window.reset();
    root.reset();
    return 0;
}
