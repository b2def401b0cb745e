#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The problem-report mail as the about screen prepares it for the mail composer.
struct ProblemReport {
    QString subject;
    QStringList recipients;
    QString htmlBody;
    // The attached file's content; none when the file could not be read.
    std::optional<QByteArray> attachment;
    QString attachmentMimeType;
    QString attachmentFileName;
};
