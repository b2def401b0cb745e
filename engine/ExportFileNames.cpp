/*
 * Builds the data-folder paths of an export's PDFs and zip from a prefix read from the preferences
 * on every call, so a changed preference applies to the next name built.
 */
#include "engine/ExportFileNames.h"

#include "support/VelmoraLogger.h"
#include "support/VelmoraPreferences.h"

QString ExportFileNames::prefix() {
    const QString stored = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"))
                               ->valueForKey(QStringLiteral("sequencePrefix"));
    // An empty prefix would give hidden files such as ".zip".
    return safePrefix(stored.isEmpty() ? QStringLiteral("message") : stored);
}

QString ExportFileNames::safePrefix(const QString& prefix) {
    QString safe = prefix;
    for (QChar& c : safe) {
        // Each character is checked on its own: "a/b\nc" becomes "a_b_c".
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) {
            c = u'_';
        }
    }
    return safe;
}

QString ExportFileNames::pdfPath(qint64 number) {
    return QStringLiteral("%1/%2").arg(VelmoraLogger::docsPath(), pdfFileName(number));
}

QString ExportFileNames::pdfFileName(qint64 number) {
    // Example: prefix "message" and number 3 give "message-3.pdf"; pdfPath puts the data folder in
    // front.
    return QStringLiteral("%1-%2.pdf").arg(prefix(), QString::number(number));
}

QString ExportFileNames::zipPath() {
    return QStringLiteral("%1/%2.zip").arg(VelmoraLogger::docsPath(), prefix());
}
