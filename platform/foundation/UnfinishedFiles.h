#pragma once

#include <QString>
#include <QStringList>

// Files of ours that only appear under their final name once written whole: each is written
// under a temporary name beside it (".<name>.part", hidden) and put in place with one rename.
// The temporaries of the process are known here, so a process that quits while one is being
// written can remove it, and nothing half-written is ever found under a name a reader looks for.
class UnfinishedFiles {
public:
    UnfinishedFiles() = delete;

    // The temporary that stands for path while it is written.
    static QString temporaryPath(const QString& path);
    // Whether a folder entry is such a temporary (one a killed process left behind).
    static bool isTemporaryName(const QString& name);

    // Creates (or empties) the temporary of path for writing and gives its open descriptor; -1
    // when it cannot be created, or once abandonAll() has run. Links are never followed.
    static int create(const QString& path);
    // Puts the temporary in place under path. False, with the temporary removed, when that fails
    // (error, if given, says why) or when it was abandoned meanwhile.
    static bool complete(const QString& path, QString* error = nullptr);
    // Removes the temporary of path.
    static void discard(const QString& path);

    // Removes every temporary still being written and refuses new ones, for a process that
    // quits; gives the final paths they stood for.
    static QStringList abandonAll();
    // Takes new files again after abandonAll() (a process that goes on, such as a test).
    static void resume();
};
