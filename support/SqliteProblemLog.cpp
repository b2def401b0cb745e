/*
 * Turns a problem reported by a database connection into a log entry: a table that is a view, a
 * statement over its time limit, or one out of memory is logged as severe. Failed prepares and
 * steps log nothing.
 */
#include "support/SqliteProblemLog.h"

#include "support/VelmoraLogger.h"

void SqliteProblemLog::log(const SqliteProblem& problem) {
    switch (problem.kind) {
    case SqliteProblem::Kind::ReadsView:
        VelmoraLogger::log(QStringLiteral("Database not read: a table it needs is a view (%1)")
                               .arg(problem.message),
                           Severity::Severe);
        break;
    case SqliteProblem::Kind::StepTimedOut:
        // The limit's count is divided by 1000.0, so a limit of 2500 reads as 2.5 seconds.
        VelmoraLogger::log(
            QStringLiteral("Database read stopped: a statement ran longer than %1 seconds")
                .arg(problem.timeLimit.count() / 1000.0),
            Severity::Severe);
        break;
    case SqliteProblem::Kind::OutOfMemory:
        VelmoraLogger::log(QStringLiteral("Database read stopped: a statement ran out of memory"),
                           Severity::Severe);
        break;
    case SqliteProblem::Kind::PrepareFailed:
    case SqliteProblem::Kind::StepFailed:
        break;
    }
}
