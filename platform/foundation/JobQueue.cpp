/*
 * Runs posted jobs on one worker thread, started by the first post. lock_ guards the deque, the
 * unfinished count and the stopping flag. post queues a job and wakes the worker through posted_.
 * The worker runs each job with the lock released, then lowers the count and signals finished_,
 * which bounded posts and wait sleep on. stop sets the flag, may empty the deque, wakes both sides
 * and joins.
 */
#include "platform/foundation/JobQueue.h"

#include <utility>

JobQueue::JobQueue(Pending atDestruction, std::size_t capacity)
    : atDestruction_(atDestruction), capacity_(capacity > 0 ? capacity : 1) {
}

JobQueue::~JobQueue() {
    stop(atDestruction_);
}

bool JobQueue::post(Job job) {
    {
        std::unique_lock guard(lock_);
        if (unfinished_ >= capacity_) {
            // The count includes the running job; stopping also ends this wait, and the post then
            // returns false.
            finished_.wait(guard, [this] { return stopping_ || unfinished_ < capacity_; });
        }
        if (stopping_) {
            return false;
        }
        jobs_.push_back(std::move(job));
        ++unfinished_;
        // Started under the lock, so two concurrent first posts cannot both start a thread.
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { work(); });
        }
    }
    posted_.notify_one();
    return true;
}

void JobQueue::wait() {
    std::unique_lock guard(lock_);
    finished_.wait(guard, [this] { return unfinished_ == 0; });
}

void JobQueue::stop(Pending pending) {
    std::deque<Job> dropped;
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        if (pending == Pending::Drop) {
            // Only waiting jobs are taken off the count; the running one is still counted until it
            // ends.
            unfinished_ -= jobs_.size();
            dropped.swap(jobs_);
        }
    }
    posted_.notify_all();
    finished_.notify_all();
    // Outside the lock, and before the running job is waited for: what they hold may be what it
    // waits for.
    dropped.clear();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void JobQueue::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        if (jobs_.empty()) {
            posted_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
            // Woken with nothing left means stop was called, so the thread ends; with Run it first
            // drains the deque.
            if (jobs_.empty()) {
                return;
            }
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        guard.unlock();
        job();
        // The captures are released here, before the count drops.
        job = nullptr;
        guard.lock();
        --unfinished_;
        // An unbounded queue has only wait to tell: it cares for the last job alone.
        if (unfinished_ == 0 || capacity_ != kUnbounded) {
            finished_.notify_all();
        }
    }
}
