#pragma once

#include "bench/common/BenchProcess.h"
#include "engine/ExportObserver.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/UserInput.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>

// An export screen that records the worker's CPU and wall time for the run (measured on the
// worker itself), and the CPU of the whole process from the tap on Generate to the delivery
// sheet.
template <class Screen> class MeasuredExport : public Screen {
public:
    using Screen::Screen;
    // The worker's last hand-over, after everything else the run handed to the interface thread.
    void exportEnded(const ExportObserver::RunCost& cost) override {
        Screen::exportEnded(cost);
        workerCpuSeconds = cost.cpuSeconds;
        workerWallSeconds = cost.wallSeconds;
        done = true;
        ended_ = true;
        if (loop_ != nullptr) {
            loop_->quit();
        }
    }

    // Taps Generate and runs the interface thread's event loop, as the application does, until
    // the run has ended and its delivery sheet shows. False when Generate did not take the tap.
    bool generateAndWait() {
        const double process = BenchProcess::processCpuSeconds();
        const double interface = BenchProcess::threadCpuSeconds();
        if (!UserInput::tap(*this->generateButton())) {
            return false;
        }
        QEventLoop loop;
        loop_ = &loop;
        if (!ended_) {
            loop.exec();
        }
        // A sheet that a later hand-over shows.
        while (ActionSheet::sheets().empty()) {
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        loop_ = nullptr;
        processCpuSeconds = BenchProcess::processCpuSeconds() - process;
        interfaceCpuSeconds = BenchProcess::threadCpuSeconds() - interface;
        return true;
    }

    std::atomic<double> workerCpuSeconds = 0;
    std::atomic<double> workerWallSeconds = 0;
    std::atomic<bool> done = false;
    // From the tap to the sheet: every thread's CPU, and the interface thread's alone.
    double processCpuSeconds = 0;
    double interfaceCpuSeconds = 0;

private:
    bool ended_ = false;
    QEventLoop* loop_ = nullptr;
};
