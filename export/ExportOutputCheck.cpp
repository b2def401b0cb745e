/*
 * Explains why an export left no usable output. failureReason checks that each expected PDF exists
 * and is non-empty and, when zipping, that the zip file exists; it returns an empty string when
 * everything is in place. When something is missing, a reason about the documents folder itself
 * (absent, not a folder, or not writable and searchable) takes precedence over the file-level one.
 * alertMessage turns a reason into the sentence shown to the user.
 */
#include "export/ExportOutputCheck.h"

#include "export/ExportFileNames.h"
#include "support/VelmoraLogger.h"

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
    // W_OK | X_OK is checked because files can be created only in a folder that is both writable
    // and searchable. On failure, the errno set by access() supplies the text.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    return {};
}

QString ExportOutputCheck::failureReason(qint64 generatedPDFs, bool zip) {
    const QString folder = VelmoraLogger::docsPath();
    auto missing = [&folder](const QString& what) {
        const QString unwritable = unwritableReason(folder);
        return unwritable.isEmpty() ? what : unwritable;
    };
    if (generatedPDFs <= 0) {
        return missing(QStringLiteral("no PDF file was produced"));
    }
    // PDFs are checked by index from 0 to generatedPDFs - 1, and the first missing or empty one is
    // reported by its file name.
    for (qint64 n = 0; n < generatedPDFs; ++n) {
        const QFileInfo pdf(ExportFileNames::pdfPath(n));
        if (!pdf.isFile() || pdf.size() == 0) {
            return missing(QStringLiteral("%1 was not written").arg(pdf.fileName()));
        }
    }
    if (zip && !QFileInfo(ExportFileNames::zipPath()).isFile()) {
        return missing(QStringLiteral("%1 was not written")
                           .arg(QFileInfo(ExportFileNames::zipPath()).fileName()));
    }
    return {};
}

QString ExportOutputCheck::alertMessage(const QString& folder, const QString& reason) {
    return QStringLiteral("Nothing could be exported to the folder %1: %2.")
        .arg(QFileInfo(folder).absoluteFilePath(), reason);
}
