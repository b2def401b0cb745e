// Streams one long handle-schema conversation through the export's database reader and prints
// the time taken and the peak memory before and after, to show that reading does not hold the
// conversation in memory.
#include "engine/MessageDatabaseReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

// ru_maxrss is a high-water mark, in kilobytes on Linux, so it never falls; the figure taken after
// reading can only equal or exceed the one before.
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool buildDatabase(const QString& path, int messages) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        return false;
    }
    // Only the message table gets rows besides one handle with ROWID 1; the attachment and join
    // tables stay empty, and the trailing BEGIN wraps every insert in one transaction.
    const char* schema =
        "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY, id TEXT, service TEXT);"
        "CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT, handle_id INTEGER,"
        " subject TEXT, date INTEGER, is_read INTEGER, is_sent INTEGER, is_from_me INTEGER);"
        "CREATE TABLE attachment (ROWID INTEGER PRIMARY KEY, filename TEXT, mime_type TEXT);"
        "CREATE TABLE message_attachment_join (message_id INTEGER, attachment_id INTEGER);"
        "INSERT INTO handle VALUES (1, '+14155550132', 'SMS');"
        "BEGIN;";
    bool ok = sqlite3_exec(db, schema, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    // Each message row has handle_id 1 and a NULL subject, so the whole table is one conversation.
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO message VALUES (?, ?, 1, NULL, ?, ?, ?, ?)", -1,
                                  &insert, nullptr) == SQLITE_OK;
    // One text for every row, bound SQLITE_STATIC because it outlives the loop and never changes.
    const QByteArray text = QByteArray("A message of ordinary length, about as long as people "
                                       "write when they answer a question in a few words. ")
                                .repeated(2);
    for (int i = 1; ok && i <= messages; ++i) {
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_text(insert, 2, text.constData(), static_cast<int>(text.size()),
                          SQLITE_STATIC);
        // Dates rise by 60 per row: row 1 gets 400000060, row 2 gets 400000120.
        sqlite3_bind_int(insert, 3, 400000000 + i * 60);
        // Odd and even rows alternate: row 3 gives 3 % 2 = 1, so is_read 1 and is_sent and
        // is_from_me 0; row 4 gives the opposite.
        sqlite3_bind_int(insert, 4, i % 2);
        sqlite3_bind_int(insert, 5, 1 - i % 2);
        sqlite3_bind_int(insert, 6, 1 - i % 2);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Keep the log and every phone path inside the temporary folder.
    qputenv("PAPYRANT_SANDBOX", dir.path().toUtf8());
    qputenv("PAPYRANT_DEVICE_ROOT", (dir.path() + QStringLiteral("/device")).toUtf8());
    qputenv("PAPYRANT_SYSTEM_VERSION", "6.1");
    qputenv("PAPYRANT_SETTINGS", (dir.path() + QStringLiteral("/papyrant.ini")).toUtf8());

    // Defaults to 200,000 messages; an argument atoi cannot read gives 0.
    const int messages = argc > 1 ? std::atoi(argv[1]) : 200000;
    const QString path = dir.path() + QStringLiteral("/sms.db");
    if (!buildDatabase(path, messages)) {
        std::fprintf(stderr, "could not build the database\n");
        return 1;
    }
    // Taken after building, so the peak already includes whatever building the database used.
    const long before = peakKilobytes();

    MessageDatabaseReader reader;
    MessageDatabaseReader::Options options;
    options.exportImages = true;
    reader.setOptions(options);
    if (!reader.open(path)) {
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    // restart returns the counting time and starts the clock again, so readMs covers only the
    // streaming.
    const int counted = reader.countMessages({{QStringLiteral("1")}}, {});
    const qint64 countMs = timer.restart();
    qint64 rows = 0;
    qint64 characters = 0;
    qint64 pictures = 0;
    // The callback keeps only running totals and no row, so any growth in peak memory is not the
    // benchmark's own.
    reader.readSmsConversations({{QStringLiteral("1")}}, [&](const MessageRow& row) {
        characters += row.text.size();
        pictures += reader.pictures(row).size();
        ++rows;
    });
    const qint64 readMs = timer.elapsed();
    reader.close();

    std::printf("messages in conversation   %d\n", messages);
    std::printf("counted                    %d in %lld ms\n", counted,
                static_cast<long long>(countMs));
    std::printf(
        "streamed                   %lld rows (%lld characters, %lld pictures) in %lld ms\n",
        static_cast<long long>(rows), static_cast<long long>(characters),
        static_cast<long long>(pictures), static_cast<long long>(readMs));
    // Zero when the read took under a millisecond, to avoid dividing by zero.
    std::printf("rows per second            %.0f\n",
                readMs > 0 ? static_cast<double>(rows) * 1000.0 / static_cast<double>(readMs)
                           : 0.0);
    std::printf("peak memory before reading %ld KiB\n", before);
    std::printf("peak memory after reading  %ld KiB\n", peakKilobytes());
    return 0;
}
