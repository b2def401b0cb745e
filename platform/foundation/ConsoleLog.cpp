/*
 * Writes one line, as UTF-8, to standard error with a newline.
 */
#include "platform/foundation/ConsoleLog.h"

#include <cstdio>

void ConsoleLog::write(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}
