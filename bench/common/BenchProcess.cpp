#include "bench/common/BenchProcess.h"

#include <QByteArray>
#include <QFile>
#include <ctime>

double BenchProcess::threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double BenchProcess::processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

long BenchProcess::statusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

void BenchProcess::setEnvironment(const QString& dir, const char* systemVersion) {
    qputenv("PAPYRANT_SANDBOX", dir.toUtf8());
    qputenv("PAPYRANT_DEVICE_ROOT", (dir + QStringLiteral("/device")).toUtf8());
    qputenv("PAPYRANT_SYSTEM_VERSION", systemVersion);
    qputenv("PAPYRANT_DEVICE_MODEL", "iPhone");
    qputenv("PAPYRANT_SETTINGS", (dir + QStringLiteral("/papyrant.ini")).toUtf8());
}
