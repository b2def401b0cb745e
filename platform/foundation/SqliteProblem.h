#pragma once

#include <QString>
#include <chrono>
#include <functional>

// A failed prepare or step, handed to the connection's owner through its problem sink. The
// wrapper itself tells no one: what a problem means to the user is the owner's to say.
struct SqliteProblem {
    enum class Kind {
        PrepareFailed, // a missing table or column, a damaged file, ...
        ReadsView,     // refused at prepare: a table the statement reads is a view
        StepTimedOut,  // stopped by the step time limit
        OutOfMemory,   // SQLite's memory ceiling reached
        StepFailed,    // any other step error
    };

    Kind kind = Kind::PrepareFailed;
    // SQLite's result code and its message for the problem.
    int code = 0;
    QString message;
    // The step time limit in force, for StepTimedOut.
    std::chrono::milliseconds timeLimit{0};
};

using SqliteProblemSink = std::function<void(const SqliteProblem&)>;
