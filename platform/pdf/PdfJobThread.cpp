/*
 * Runs posted jobs one at a time on a single worker thread that the first post() starts: post()
 * queues a job under lock_ and wakes the worker, work() takes jobs from the front and runs each
 * with the lock released, and wait() blocks on done_ until the queue is empty and no job is
 * running.
 */
#include "platform/pdf/PdfJobThread.h"

PdfJobThread::~PdfJobThread() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void PdfJobThread::post(std::function<void()> job) {
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { work(); });
        }
    }
    wake_.notify_one();
}

void PdfJobThread::wait() {
    std::unique_lock guard(lock_);
    done_.wait(guard, [this] { return jobs_.empty() && !running_; });
}

void PdfJobThread::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        // The queue is empty here only once stopping_ is set, so jobs still queued when the
        // destructor runs are run before the thread ends.
        if (jobs_.empty()) {
            return;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        guard.unlock();
        job();
        job = nullptr; // what the job held goes before waiters are told it is done
        guard.lock();
        running_ = false;
        if (jobs_.empty()) {
            done_.notify_all();
        }
    }
}
