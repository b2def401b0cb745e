#include "platform/foundation/JobQueue.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Calls its action when the last copy of the job holding it is let go, run or dropped.
struct OnRelease {
    std::function<void()> action;
    ~OnRelease() { action(); }
};

} // namespace

TEST(JobQueue, RunsJobsInOrderOnItsThreadAndLetsThemGoBeforeWaitReturns) {
    JobQueue queue;
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
    auto held = std::make_shared<int>(0);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(queue.post([&, i, held] {
            ran.push_back(i);
            threads.push_back(std::this_thread::get_id());
        }));
    }
    queue.wait();
    ASSERT_EQ(ran.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ran[i], i);
        EXPECT_EQ(threads[i], threads[0]);
    }
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(held.use_count(), 1);

    // The thread stays for later jobs.
    ASSERT_TRUE(queue.post([&] { threads.push_back(std::this_thread::get_id()); }));
    queue.wait();
    EXPECT_EQ(threads.back(), threads[0]);
}

// A bounded queue full to capacity: a producer waits for room while the owner stops the queue.
// The first job only finishes once the producer is released, so the other waiting jobs are still
// queued when the stop decides their fate.
TEST(JobQueue, StopWhileFullReleasesTheWaitingProducerAndRunsOrDropsWhatWaits) {
    for (const auto pending : {JobQueue::Pending::Run, JobQueue::Pending::Drop}) {
        SCOPED_TRACE(pending == JobQueue::Pending::Run ? "run" : "drop");
        JobQueue queue(JobQueue::Pending::Run, 3);
        std::promise<bool> producerReturned;
        std::shared_future<bool> released = producerReturned.get_future().share();
        std::atomic<int> ran = 0;
        std::atomic<int> letGo = 0;
        ASSERT_TRUE(queue.post([released] { released.wait(); }));
        for (int i = 0; i < 2; ++i) {
            auto counter = std::make_shared<OnRelease>([&] { ++letGo; });
            ASSERT_TRUE(queue.post([&ran, counter] { ++ran; }));
        }
        std::thread producer([&] { producerReturned.set_value(queue.post([&] { ran += 100; })); });
        queue.stop(pending);
        producer.join();

        EXPECT_FALSE(released.get());
        EXPECT_EQ(ran, pending == JobQueue::Pending::Run ? 2 : 0);
        EXPECT_EQ(letGo, 2);
        EXPECT_FALSE(queue.post([&] { ran += 1000; }));
        queue.wait();
        EXPECT_LT(ran, 100);
    }
}

TEST(JobQueue, DestructorWithoutStopRunsOrDropsAsConstructed) {
    int ran = 0;
    {
        JobQueue queue(JobQueue::Pending::Run);
        for (int i = 0; i < 20; ++i) {
            queue.post([&] { ++ran; });
        }
    }
    EXPECT_EQ(ran, 20);

    // The first job, once begun, holds the thread until the destructor has dropped the second.
    ran = 0;
    bool dropped = false;
    std::promise<void> gone;
    {
        JobQueue queue(JobQueue::Pending::Drop);
        std::promise<void> started;
        queue.post([&ran, &started, done = gone.get_future().share()] {
            started.set_value();
            done.wait();
            ++ran;
        });
        started.get_future().wait();
        auto marker = std::make_shared<OnRelease>([&] {
            dropped = true;
            gone.set_value();
        });
        queue.post([&ran, marker] { ran += 10; });
        marker.reset();
    }
    EXPECT_TRUE(dropped);
    EXPECT_EQ(ran, 1);
}

TEST(JobQueue, AProducerWaitingForRoomPostsOnceAJobFinishes) {
    JobQueue queue(JobQueue::Pending::Run, 1);
    std::promise<void> gate;
    std::vector<int> ran;
    ASSERT_TRUE(queue.post([&ran, open = gate.get_future().share()] {
        open.wait();
        ran.push_back(1);
    }));
    auto posted =
        std::async(std::launch::async, [&] { return queue.post([&] { ran.push_back(2); }); });
    gate.set_value();
    EXPECT_TRUE(posted.get());
    queue.wait();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}
