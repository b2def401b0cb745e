#include "engine/ExportJob.h"
#include "engine/ExportObserver.h"
#include "engine/ExportSettings.h"
#include "engine/ExportWorker.h"
#include "tests/common/TestSandbox.h"

#include <chrono>
#include <memory>
#include <thread>
#include <gtest/gtest.h>

namespace {

// A run that does not begin: the worker's frame around it still hands its steps over.
class RefusedJob : public ExportJob {
public:
    Outcome run(ExportWorker&) override { return {End::Refused, 0, {}}; }
};

class SilentObserver : public ExportObserver {
public:
    void exportProgressed(float) override {}
    void exportReported(const QString&) override {}
    void exportResulted(const ExportMembers&) override {}
    void exportStopped(bool) override {}
    void exportFailed(const QString&) override {}
    void exportDelivered(qint64, const QString&, bool, bool) override {}
    void exportEnded(const RunCost&) override {}
};

} // namespace

// The application quits just after a run ended, before the interface thread has served the
// run's last hand-overs (the bench's case, or a quit racing the end of a run): the observer the
// worker holds is let go during the quit, while the application object still stands, not when
// the application object drops its queued events (a screen whose views outlive it crashes).
TEST(ExportWorker, AQuitRightAfterARunLetsGoOfTheObserverBeforeTheApplicationGoes) {
    TestSandbox sandbox;
    auto observer = std::make_shared<SilentObserver>();
    const std::weak_ptr<ExportObserver> watched = observer;
    {
        auto worker = std::make_shared<ExportWorker>();
        ASSERT_TRUE(worker->start(ExportSettings{}, std::make_shared<RefusedJob>(), observer));
    }
    observer.reset();
    // The interface thread serves nothing meanwhile, so the run's hand-overs stay queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_FALSE(watched.expired());

    ExportWorker::interruptRunning();
    EXPECT_TRUE(watched.expired());
}
