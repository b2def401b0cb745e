#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// Private folders for snapshots of phone databases, in the application's cache folder
// (<cache>/snapshots). Each is named after the process that made it, its id and start time, so a
// later start can tell the folders whose process has ended (killed, crashed, the power lost) from
// those of a process still running (another instance, on another sandbox) and remove them. A
// process removes its own folders when it ends normally.
class SnapshotFolder {
public:
    // A new folder (mode 0700) for one snapshot, removed when the returned object goes; null when
    // it cannot be made.
    static std::unique_ptr<QTemporaryDir> create();
    // Removes the folders whose process is no longer running; gives how many it removed.
    static int removeStale();
    // Where the folders are made.
    static QString location();
    // The name prefix of the folders the process with this id makes ("<pid>-<start time>-"),
    // empty when no such process runs.
    static QString ownerPrefix(qint64 pid);
};
