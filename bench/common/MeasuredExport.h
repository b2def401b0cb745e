#pragma once

#include "bench/common/BenchProcess.h"

#include <QElapsedTimer>
#include <atomic>

// An export screen whose run measures the worker's CPU and wall time on the worker itself.
template <class Screen> class MeasuredExport : public Screen {
public:
    using Screen::Screen;
    void loadMessagesForAddress() override {
        const double cpu = BenchProcess::threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        Screen::loadMessagesForAddress();
        workerCpuSeconds = BenchProcess::threadCpuSeconds() - cpu;
        workerWallSeconds = double(wall.nsecsElapsed()) / 1e9;
        done = true;
    }
    std::atomic<double> workerCpuSeconds = 0;
    std::atomic<double> workerWallSeconds = 0;
    std::atomic<bool> done = false;
};
