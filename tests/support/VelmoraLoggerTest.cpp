/*
 * Tests the logger, which appends each entry as a new "\n"-separated line to a log file with no
 * trailing newline. The first entry a process writes starts the file with " \n" and the "=== NEW
 * SESSION ===" marker, or adds the marker after an earlier run's text. Severities decide a prefix,
 * and an entry holding a character outside ASCII is dropped. The logger picks its folder by device
 * model and creates nothing when that folder is missing. Threads may log at once, and a
 * BufferedScope holds entries back until flush or the scope's end.
 */
#include "support/VelmoraLogger.h"

#include "platform/foundation/FileManager.h"
#include "tests/common/TestSandbox.h"
#include "tests/support/LogReader.h"

#include <QFile>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// Each test runs in a process of its own, so every test sees the first entry of its process.

TEST(VelmoraLogger, StartsTheFileWithABlankAndOneSessionMarker) {
    // The sandbox is built before any log call so the log file and its folder resolve inside it.
    TestSandbox sandbox;
    VelmoraLogger::log(QStringLiteral("applicationDidFinishLaunching"), Severity::Info);
    // The header and marker come only with the first entry of the process, so this single call
    // gives three lines.
    EXPECT_EQ(logText(), QByteArray(" \n=== NEW SESSION ===\napplicationDidFinishLaunching"));
    // Dev adds a "DEV:" prefix while Info adds none, and a later entry is joined with "\n".
    VelmoraLogger::log(QStringLiteral("App deallocating"), Severity::Dev);
    EXPECT_EQ(
        logText(),
        QByteArray(" \n=== NEW SESSION ===\napplicationDidFinishLaunching\nDEV:App deallocating"));
}

TEST(VelmoraLogger, PrefixesEachSeverityAndWritesMessagesVerbatim) {
    TestSandbox sandbox;
    // Severity is a plain integer: 2 gives "CRITICAL:", 1 gives "SEVERE:" and 0 gives no prefix.
    // Every other value tried (-1, 7, -5) gives "DEV:". Format signs are written as they stand,
    // and a null message is written as "(null)".
    const struct {
        LogSeverity severity;
        QString message;
        const char* line;
    } cases[] = {
        {2, QStringLiteral("failed"), "CRITICAL:failed"},
        {1, QStringLiteral("missing"), "SEVERE:missing"},
        {0, QStringLiteral("milestone"), "milestone"},
        {-1, QStringLiteral("trail"), "DEV:trail"},
        {7, QStringLiteral("seven"), "DEV:seven"},
        {-5, QStringLiteral("minus five"), "DEV:minus five"},
        {0, QStringLiteral("100%d %@ %s"), "100%d %@ %s"},
        {0, QString(), "(null)"},
    };
    // logLines gives no line for the leading blank, so the expected list starts at the marker.
    QStringList expected{QStringLiteral("=== NEW SESSION ===")};
    for (const auto& c : cases) {
        VelmoraLogger::log(c.message, c.severity);
        expected.append(QString::fromLatin1(c.line));
    }
    EXPECT_EQ(logLines(), expected);
}

TEST(VelmoraLogger, AppendsANewSessionToAnEarlierRunsFile) {
    TestSandbox sandbox;
    // Stands in for the file of an earlier run; this process's first entry still adds its own
    // marker after the old text.
    ASSERT_TRUE(FileManager::writeFileAtomically(VelmoraLogger::logFilePath(),
                                                 " \n=== NEW SESSION ===\nold entry"));
    VelmoraLogger::log(QStringLiteral("new entry"), Severity::Info);
    EXPECT_EQ(logText(),
              QByteArray(" \n=== NEW SESSION ===\nold entry\n=== NEW SESSION ===\nnew entry"));
}

TEST(VelmoraLogger, DropsAnEntryHoldingACharacterOutsideAscii) {
    TestSandbox sandbox;
    VelmoraLogger::log(QStringLiteral("first"), Severity::Info);
    const QByteArray before = logText();
    // The "é" makes the whole entry vanish, not just the character, and later entries are
    // unaffected.
    VelmoraLogger::log(QStringLiteral("Jos\u00e9"), Severity::Info);
    EXPECT_EQ(logText(), before);
    VelmoraLogger::log(QStringLiteral("after"), Severity::Info);
    EXPECT_EQ(logLines().last(), QStringLiteral("after"));
}

TEST(VelmoraLogger, LosesTheMarkerWithAFirstEntryThatCannotBeWritten) {
    TestSandbox sandbox;
    // The marker travels with the first entry, so dropping that entry loses it and leaves no file.
    // The next entry gets the " \n" start but no marker.
    VelmoraLogger::log(QStringLiteral("\u00fc"), Severity::Info);
    EXPECT_FALSE(FileManager::fileExists(VelmoraLogger::logFilePath()));
    VelmoraLogger::log(QStringLiteral("second"), Severity::Info);
    EXPECT_EQ(logText(), QByteArray(" \nsecond"));
}

TEST(VelmoraLogger, CreatesNothingWithoutADataFolder) {
    // On a model that is not a simulator, docsPath is the fixed phone folder inside the sandbox,
    // which nothing has created here.
    TestSandbox sandbox(QStringLiteral("6.1"), QStringLiteral("iPhone"));
    EXPECT_FALSE(VelmoraLogger::isSimulator());
    EXPECT_EQ(VelmoraLogger::docsPath(),
              sandbox.phonePath(QStringLiteral("/var/mobile/Library/Papyrant/")));
    VelmoraLogger::log(QStringLiteral("lost"), Severity::Info);
    EXPECT_FALSE(FileManager::fileExists(VelmoraLogger::logFilePath()));
    EXPECT_FALSE(FileManager::fileExists(VelmoraLogger::docsPath()));
}

TEST(VelmoraLogger, KnowsTheSimulatorByItsModelName) {
    // The match is exact and case-sensitive: "iPhone simulator" with a lower-case s is not a
    // simulator.
    const struct {
        const char* model;
        bool simulator;
    } cases[] = {{"iPhone Simulator", true},
                 {"iPad Simulator", true},
                 {"iPhone", false},
                 {"iPhone simulator", false},
                 {"iPad", false}};
    for (const auto& c : cases) {
        TestSandbox sandbox(QStringLiteral("6.1"), QString::fromLatin1(c.model));
        EXPECT_EQ(VelmoraLogger::isSimulator(), c.simulator) << c.model;
        // A simulator logs into the sandbox home instead of the phone folder.
        EXPECT_EQ(VelmoraLogger::docsPath(),
                  c.simulator ? sandbox.home()
                              : sandbox.phonePath(QStringLiteral("/var/mobile/Library/Papyrant/")))
            << c.model;
        EXPECT_TRUE(VelmoraLogger::logFilePath().endsWith(QStringLiteral("/Papyrant.log")));
    }
}

TEST(VelmoraLogger, KeepsEveryEntryWhenThreadsLogAtOnce) {
    TestSandbox sandbox;
    // Six threads of 40 entries each race for the first entry, yet exactly one marker may appear.
    constexpr int kThreads = 6;
    constexpr int kEntries = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEntries; ++i) {
                VelmoraLogger::log(QStringLiteral("thread %1 entry %2").arg(t).arg(i),
                                   Severity::Dev);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const QStringList lines = logLines();
    // 1 marker + 6 × 40 entries = 241 lines, so no entry is lost or merged into another's line.
    ASSERT_EQ(lines.size(), 1 + kThreads * kEntries);
    EXPECT_EQ(lines.count(QStringLiteral("=== NEW SESSION ===")), 1);
    EXPECT_EQ(lines.first(), QStringLiteral("=== NEW SESSION ==="));
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEntries; ++i) {
            EXPECT_TRUE(lines.contains(QStringLiteral("DEV:thread %1 entry %2").arg(t).arg(i)));
        }
    }
}

TEST(VelmoraLogger, ContinuesFromWhateverOthersLeftInTheFile) {
    TestSandbox sandbox;
    // The logger keeps no copy of the file: each entry is appended to whatever the file holds at
    // that moment.
    VelmoraLogger::log(QStringLiteral("first"), Severity::Info);
    // Replaced by another writer, then appended to by one, then deleted.
    ASSERT_TRUE(FileManager::writeFileAtomically(VelmoraLogger::logFilePath(), " \nreplaced"));
    VelmoraLogger::log(QStringLiteral("second"), Severity::Info);
    EXPECT_EQ(logText(), QByteArray(" \nreplaced\nsecond"));
    {
        QFile file(VelmoraLogger::logFilePath());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("\nother process");
    }
    VelmoraLogger::log(QStringLiteral("third"), Severity::Info);
    EXPECT_EQ(logText(), QByteArray(" \nreplaced\nsecond\nother process\nthird"));
    ASSERT_TRUE(FileManager::removeItem(VelmoraLogger::logFilePath()));
    VelmoraLogger::log(QStringLiteral("fourth"), Severity::Info);
    // After deletion the file is started again with " \n" but without a marker, which is written
    // once per process.
    EXPECT_EQ(logText(), QByteArray(" \nfourth"));
    VelmoraLogger::log(QStringLiteral("Jos\u00e9"), Severity::Info);
    VelmoraLogger::log(QStringLiteral("fifth"), Severity::Dev);
    EXPECT_EQ(logText(), QByteArray(" \nfourth\nDEV:fifth"));
}

TEST(VelmoraLogger, HeldBackEntriesReachTheFileInOrderWithTheSameBytes) {
    TestSandbox sandbox;
    {
        // Entries logged in the scope are held in memory, not written, until flush or the scope's
        // end.
        VelmoraLogger::BufferedScope buffered;
        VelmoraLogger::log(QStringLiteral("held 1"), Severity::Info);
        VelmoraLogger::log(QStringLiteral("Jos\u00e9"), Severity::Info); // dropped, as always
        VelmoraLogger::log(QStringLiteral("held 2"), Severity::Dev);
        EXPECT_TRUE(logText().isEmpty()); // not yet written
        // An entry of another thread joins those held back, after them.
        std::thread([] { VelmoraLogger::log(QStringLiteral("other"), Severity::Severe); }).join();
        EXPECT_TRUE(logText().isEmpty());
        VelmoraLogger::flush();
        // flush writes the held entries in order, with the first-write header and marker before
        // them.
        EXPECT_EQ(logText(),
                  QByteArray(" \n=== NEW SESSION ===\nheld 1\nDEV:held 2\nSEVERE:other"));
        // Also when nothing is held at that moment, for the file the scope began with.
        std::thread([] { VelmoraLogger::log(QStringLiteral("other 2"), Severity::Info); }).join();
        // After the flush, another thread's entry is still held rather than written.
        EXPECT_EQ(logText(),
                  QByteArray(" \n=== NEW SESSION ===\nheld 1\nDEV:held 2\nSEVERE:other"));
        VelmoraLogger::log(QStringLiteral("held 3"), Severity::Critical);
        // The file changed behind the logger's back: the held entries follow what it holds.
        ASSERT_TRUE(FileManager::writeFileAtomically(VelmoraLogger::logFilePath(), " \nreplaced"));
        VelmoraLogger::log(QStringLiteral("held 4"), Severity::Info);
    }
    // At the scope's end the held entries ("other 2", "held 3", "held 4") follow what the replaced
    // file holds, not the text written before.
    EXPECT_EQ(logText(), QByteArray(" \nreplaced\nother 2\nCRITICAL:held 3\nheld 4"));
    // Many entries in one scope: written in pieces, all of them, in order.
    {
        VelmoraLogger::BufferedScope buffered;
        // 20000 entries are too many to hold at once, so some reach the file during the scope.
        for (int i = 0; i < 20000; ++i) {
            VelmoraLogger::log(QStringLiteral("entry %1").arg(i), Severity::Dev);
        }
        EXPECT_FALSE(logText().endsWith("entry 19999")); // the last piece is still held
    }
    const QStringList lines = logLines();
    // The four lines left from the first scope ("replaced" through "held 4") come before entry 0.
    ASSERT_EQ(lines.size(), 4 + 20000);
    EXPECT_EQ(lines.at(4), QStringLiteral("DEV:entry 0"));
    EXPECT_EQ(lines.last(), QStringLiteral("DEV:entry 19999"));
}
