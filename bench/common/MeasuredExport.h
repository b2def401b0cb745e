#pragma once

#include "bench/common/BenchProcess.h"
#include "engine/ExportObserver.h"
#include "engine/ExportWorker.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/UserInput.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>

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
        progressWaitSeconds = cost.progressWaitSeconds;
        progressWaits = cost.progressWaits;
        ended_ = true;
        if (loop_ != nullptr) {
            loop_->quit();
        }
    }

    // The step the worker waits for, timed where it runs: on the interface thread.
    void exportProgressed(float fraction) override {
        const double cpu = BenchProcess::threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        Screen::exportProgressed(fraction);
        stepWallSeconds_ += static_cast<double>(wall.nsecsElapsed()) / 1e9;
        stepCpuSeconds_ += BenchProcess::threadCpuSeconds() - cpu;
        ++steps_;
    }

    // The line on the progress hand-overs: what the worker waited in all, next to what the
    // interface thread spent running the steps it waited for.
    void printProgressHandshake() const {
        const double waits = std::max<double>(1.0, double(progressWaits));
        const double steps = std::max(1.0, double(steps_));
        std::printf("progress hand-overs         %lld, worker blocked %.3f s (%.0f us each); "
                    "interface step %.0f us CPU, %.0f us wall each\n",
                    progressWaits, progressWaitSeconds,
                    1e6 * progressWaitSeconds / waits, 1e6 * stepCpuSeconds_ / steps,
                    1e6 * stepWallSeconds_ / steps);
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
        // The worker lets go of the screen in a hand-over of its own after the sheet's; left
        // queued, it would destroy the screen's views after the application object.
        ExportWorker::waitForRunsToLetGo();
        return true;
    }

    double workerCpuSeconds = 0;
    double workerWallSeconds = 0;
    double progressWaitSeconds = 0;
    long long progressWaits = 0;
    // From the tap to the sheet: every thread's CPU, and the interface thread's alone.
    double processCpuSeconds = 0;
    double interfaceCpuSeconds = 0;

private:
    double stepCpuSeconds_ = 0;
    double stepWallSeconds_ = 0;
    long long steps_ = 0;
    bool ended_ = false;
    QEventLoop* loop_ = nullptr;
};
