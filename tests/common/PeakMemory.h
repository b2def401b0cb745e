#pragma once

#include <QFile>
#include <QList>
#include <QtGlobal>

// The process's peak resident memory in bytes (VmHWM), -1 when unreadable. Tests of memory held
// compare it before and after the work; under AddressSanitizer its quarantine keeps freed blocks
// resident, so such tests run in the plain suite only.
inline qint64 peakResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}
