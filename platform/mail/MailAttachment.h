#pragma once

#include <QByteArray>
#include <QString>

// One attachment of a mail: either bytes already in memory or a file read in chunks while the
// message is sent, so a large file is never held whole.
struct MailAttachment {
    QString mimeType;
    QString fileName;
    QByteArray data;  // used when filePath is empty
    QString filePath; // streamed from disk when set
};
