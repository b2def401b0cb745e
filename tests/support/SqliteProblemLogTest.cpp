/*
 * Passes SqliteProblemLog::log one problem at a time and checks exactly what it adds to the log
 * file. Each step reads the whole log before and after the call and keeps only the new tail, which
 * must be a newline followed by the case's line, or nothing.
 */
#include "support/SqliteProblemLog.h"

#include "support/VelmoraLogger.h"
#include "tests/common/TestSandbox.h"
#include "tests/support/LogReader.h"

#include <gtest/gtest.h>

// Only problems that stop a read are the user's business; a missing table reads as empty.
TEST(SqliteProblemLog, LogsTheGuardsStopsAndNothingElse) {
    TestSandbox sandbox;
    VelmoraLogger::log(QStringLiteral("start"), Severity::Info);
    using Kind = SqliteProblem::Kind;
    // Each problem holds a kind, a code, a message and a duration; the table shows 1500 ms written
    // as "1.5 seconds" and 30000 ms as "30 seconds".
    const struct {
        SqliteProblem problem;
        const char* line; // nullptr: nothing logged
    } cases[] = {
        {{Kind::ReadsView, 23, QStringLiteral("not authorized"), {}},
         "SEVERE:Database not read: a table it needs is a view (not authorized)"},
        {{Kind::StepTimedOut, 9, QStringLiteral("interrupted"), std::chrono::milliseconds(1500)},
         "SEVERE:Database read stopped: a statement ran longer than 1.5 seconds"},
        {{Kind::StepTimedOut, 9, QStringLiteral("interrupted"), std::chrono::milliseconds(30000)},
         "SEVERE:Database read stopped: a statement ran longer than 30 seconds"},
        {{Kind::OutOfMemory, 7, QStringLiteral("out of memory"), {}},
         "SEVERE:Database read stopped: a statement ran out of memory"},
        {{Kind::PrepareFailed, 1, QStringLiteral("no such table: t"), {}}, nullptr},
        {{Kind::StepFailed, 11, QStringLiteral("database disk image is malformed"), {}}, nullptr},
    };
    for (const auto& c : cases) {
        const QByteArray before = logText();
        SqliteProblemLog::log(c.problem);
        // Taking bytes from the old size onward keeps only what this call appended; an entry
        // begins with its newline, which is why the expected tail starts with "\n".
        const QByteArray added = logText().mid(before.size());
        EXPECT_EQ(added, c.line ? QByteArray("\n") + c.line : QByteArray())
            << c.problem.message.toStdString();
    }
}
