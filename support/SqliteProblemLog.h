#pragma once

#include "platform/foundation/SqliteProblem.h"

// The problem sink of every connection the system reads messages through: a statement stopped
// by a guard is logged as severe; other problems (a missing table reads as empty) are not.
class SqliteProblemLog {
public:
    SqliteProblemLog() = delete;

    static void log(const SqliteProblem& problem);
};
