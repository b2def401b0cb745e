#pragma once

#include <QString>

// What every export benchmark measures and sets up: the calling thread's CPU time, the process's
// memory figures, and a sandbox of its own.
class BenchProcess {
public:
    // CPU seconds used by the calling thread.
    static double threadCpuSeconds();
    // CPU seconds used by every thread of the process, ended ones included.
    static double processCpuSeconds();
    // A kB field of /proc/self/status ("VmRSS", "VmHWM"), -1 when unreadable.
    static long statusKilobytes(const char* field);
    // Points the sandbox, device root and settings into `dir` on a device of `systemVersion`.
    static void setEnvironment(const QString& dir, const char* systemVersion);
    // The lines on what the run cost the whole process: every thread's CPU, the interface
    // thread's share, and the export threads' (every thread but the interface's).
    static void printProcessCpu(double processCpu, double interfaceCpu, long long messages);
};
