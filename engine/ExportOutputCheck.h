#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Whether an export left in the data folder what the delivery ways hand on: every PDF file it
// began, not empty, and the zip when compress was on. A failure is never reported as success.
class ExportOutputCheck {
public:
    ExportOutputCheck() = delete;

    // Empty when everything is there, written since the run began; otherwise why not, in words
    // for the user (the folder's own problem when it has one, else the file that is missing).
    // A file an earlier export left behind does not count.
    static QString failureReason(qint64 generatedPDFs, bool zip, const QDateTime& runStart);
    // Why no file can be written to the folder ("Permission denied", "Read-only file system",
    // "the folder does not exist"), or empty when it can.
    static QString unwritableReason(const QString& folder);
    // The user's alert text for a failed export into the folder.
    static QString alertMessage(const QString& folder, const QString& reason);
};
