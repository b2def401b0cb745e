/*
 * Tests that MainQueue hands closures from a worker thread to the main thread: sync makes the
 * worker wait until its closure has run there, async queues one without waiting, and after runs
 * one once a delay has passed. OneShotTimer fires its closure once unless invalidated first. Each
 * test polls with waitUntil until the expected effects are seen, then checks what was recorded.
 */
#include "platform/foundation/MainQueue.h"

#include "platform/foundation/BackgroundThread.h"
#include "platform/foundation/OneShotTimer.h"
#include "tests/common/TestSandbox.h"

#include <QCoreApplication>
#include <atomic>
#include <vector>
#include <gtest/gtest.h>

TEST(MainQueue, HandsWorkFromAWorkerToTheInterfaceThread) {
    std::atomic<bool> syncRanOnMain = false;
    std::atomic<bool> workerSawResult = false;
    std::atomic<bool> asyncRanOnMain = false;
    BackgroundThread::start([&] {
        int value = 0;
        MainQueue::sync([&] {
            syncRanOnMain = MainQueue::isMainThread();
            value = 42;
        });
        // value is read only after sync returns, so seeing 42 proves the worker waited for the
        // closure to finish on the main thread.
        workerSawResult = value == 42;
        MainQueue::async([&] { asyncRanOnMain = MainQueue::isMainThread(); });
    });
    ASSERT_TRUE(waitUntil([&] { return asyncRanOnMain.load(); }));
    // The async call is made after sync returned, so once it has run the earlier flags are final.
    EXPECT_TRUE(syncRanOnMain);
    EXPECT_TRUE(workerSawResult);
}

TEST(MainQueue, DelayedCallsAndOneShotTimersFireOnceUnlessInvalidated) {
    int delayed = 0;
    int fired = 0;
    int cancelled = 0;
    auto target = std::make_shared<int>(7);
    std::weak_ptr<int> watch = target;
    MainQueue::after(0.01, [&] { ++delayed; });
    {
        // The timer keeps its target alive until it fires, even with no handle kept.
        OneShotTimer::schedule(0.02, [&fired, target] { fired += *target; });
    }
    // The timer's closure is now the only owner of target; watch expiring after the fire shows the
    // timer let it go once done.
    target.reset();
    auto cancelledTimer = OneShotTimer::schedule(0.01, [&] { ++cancelled; });
    cancelledTimer->invalidate();
    ASSERT_TRUE(waitUntil([&] { return delayed == 1 && fired == 7 && watch.expired(); }));
    // One more pass of events gives the cancelled timer, already due, a chance to run if
    // invalidate had not stopped it.
    QCoreApplication::processEvents();
    EXPECT_EQ(cancelled, 0);
    EXPECT_FALSE(cancelledTimer->isValid());
}

TEST(MainQueue, HandOversFromAWorkerKeepTheirOrderWithTheWaitingOneAmongThem) {
    std::vector<int> order;
    std::atomic<bool> done = false;
    BackgroundThread::start([&] {
        MainQueue::async([&] { order.push_back(1); });
        MainQueue::async([&] { order.push_back(2); });
        MainQueue::sync([&] { order.push_back(3); });
        MainQueue::async([&] {
            order.push_back(4);
            done = true;
        });
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    // The sync call sits behind the two asyncs posted before it and ahead of the one after, so all
    // four run in posting order.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}
