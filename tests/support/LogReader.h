#pragma once

#include "platform/foundation/FileManager.h"
#include "support/VelmoraLogger.h"

#include <QStringList>

// The log file's text, and its entries without the leading blank line.
inline QByteArray logText() {
    return FileManager::readFile(VelmoraLogger::logFilePath()).value_or(QByteArray());
}

inline QStringList logLines() {
    return QString::fromLatin1(logText()).split(u'\n').mid(1);
}
