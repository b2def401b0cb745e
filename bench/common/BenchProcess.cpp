/*
 * Shared benchmark helpers: thread and process CPU clocks, kilobyte fields read from
 * /proc/self/status, environment variables that put the sandbox, device root and settings in one
 * folder, and a CPU summary printed from figures the caller measured.
 */
#include "bench/common/BenchProcess.h"

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <ctime>

double BenchProcess::threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds plus nanoseconds as a fraction: 2 s and 500,000,000 ns give 2.5.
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
    // The colon stops a field from matching a longer name that begins with it; a line "VmRSS:
    // 1234 kB" is cut after the key, trimmed, and its first space-separated word gives 1234.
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

void BenchProcess::printProcessCpu(double processCpu, double interfaceCpu, long long messages) {
    // Each rate prints 0 when its divisor is not positive, so an empty run divides by nothing.
    const double exportCpu = processCpu - interfaceCpu;
    std::printf("CPU of all export threads   %.2f s (every thread but the interface's)\n",
                exportCpu);
    std::printf("messages per such second    %.0f\n",
                exportCpu > 0 ? double(messages) / exportCpu : 0.0);
    std::printf("CPU of the whole process    %.2f s (interface thread %.2f s, %.0f%%)\n",
                processCpu, interfaceCpu, processCpu > 0 ? 100.0 * interfaceCpu / processCpu : 0.0);
    std::printf("messages per such second    %.0f\n",
                processCpu > 0 ? double(messages) / processCpu : 0.0);
}
