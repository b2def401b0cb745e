#pragma once

#include <QString>

// The list's start-up work on the data folder: creates it when missing, then cleans it by the
// clean-exit marker. Every path is built from the data folder's own location and the names of
// its direct entries, so nothing outside the folder is touched; no outcome is examined.
class DataFolderCleanup {
public:
    // The marker's path, "%@/consensus.txt" with the data folder as the logger gives it.
    static QString markerPath(const QString& dataFolder);

    // Creates the data folder (without intermediate folders) when it does not exist.
    static void createDataFolderIfMissing();

    // Simulator: deletes the marker and the log file. Device with the marker: the same. Device
    // without the marker (the last run did not leave in order): deletes every entry whose name
    // does not end in "log".
    static void run();
};
