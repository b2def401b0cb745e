#pragma once

#include <QString>

// Names of an export's files in the data folder, shared by the generators and every delivery
// way: the prefix is the preference "sequencePrefix", or "message" when it is missing or empty.
class ExportFileNames {
public:
    // The prefix as used in file names: path separators and control characters (CR, LF, TAB,
    // NUL...) become "_", so a prefix can never place a file outside the data folder or break a
    // line of a mail header or a list.
    static QString prefix();
    static QString safePrefix(const QString& prefix);
    // "%@/%@-%d.pdf" with the data folder, the prefix and the number (counted from 0).
    static QString pdfPath(qint64 number);
    // The PDF's name inside the zip: "%@-%d.pdf".
    static QString pdfFileName(qint64 number);
    // "%@/%@.zip" with the data folder and the prefix.
    static QString zipPath();
};
