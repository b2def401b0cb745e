/*
 * Checks, after an export, that the data folder takes files and that each counted PDF, and the zip
 * when asked, exists non-empty and was modified no earlier than a second before the run began.
 * failureReason calls unwritableReason first, so a folder problem outranks a missing file;
 * alertMessage wraps either reason with the folder's absolute, cleaned path.
 */
#include "engine/ExportOutputCheck.h"

#include "engine/ExportFileNames.h"
#include "support/VelmoraLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

QString ExportOutputCheck::unwritableReason(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.exists()) {
        return QStringLiteral("the folder does not exist");
    }
    if (!info.isDir()) {
        return QStringLiteral("it is not a folder");
    }
    // Creating a file needs both write and search permission on the folder; on refusal, errno's
    // text is returned.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    return {};
}

QString ExportOutputCheck::failureReason(qint64 generatedPDFs, bool zip,
                                         const QDateTime& runStart) {
    const QString folder = VelmoraLogger::docsPath();
    // Nothing can have been written to a folder that takes no files, whatever is still there.
    const QString unwritable = unwritableReason(folder);
    if (!unwritable.isEmpty()) {
        return unwritable;
    }
    // File times may be coarser than the clock; a second of slack still tells runs apart.
    const QDateTime since = runStart.isValid() ? runStart.addSecs(-1) : QDateTime();
    auto written = [&since](const QFileInfo& file) {
        return file.isFile() && file.size() > 0 &&
               (!since.isValid() || file.lastModified() >= since);
    };
    if (generatedPDFs <= 0) {
        return QStringLiteral("no PDF file was produced");
    }
    // The first missing file is named: with three PDFs and only pdfPath(1) absent, its file name
    // is returned.
    for (qint64 n = 0; n < generatedPDFs; ++n) {
        const QFileInfo pdf(ExportFileNames::pdfPath(n));
        if (!written(pdf)) {
            return QStringLiteral("%1 was not written").arg(pdf.fileName());
        }
    }
    const QFileInfo archive(ExportFileNames::zipPath());
    // The zip is checked only once every PDF has passed.
    if (zip && !written(archive)) {
        return QStringLiteral("%1 was not written").arg(archive.fileName());
    }
    return {};
}

QString ExportOutputCheck::alertMessage(const QString& folder, const QString& reason) {
    return QStringLiteral("Nothing could be exported to the folder %1: %2.")
        .arg(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), reason);
}
