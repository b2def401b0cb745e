#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

// A thread of its own that runs the jobs posted to it one after the other, in the order they
// came. The thread starts with the first job and stays for the next ones (a thread per job costs
// more than many of the jobs), so a queue nobody posts to costs no thread.
//
// Threads:
// - The owner constructs, stops and destroys the queue; the destructor runs once no other call
//   on the queue is under way. post and wait may be called from any thread, at the same time.
// - Jobs run on the queue's thread, one at a time. A job is destroyed (what it captured let go)
//   on that thread before it counts as finished, so whoever waits for it finds its captures gone.
// - A job must not call wait or stop on its own queue, nor post to it when the queue is bounded:
//   it would wait for itself.
// - A job must not throw: an exception leaving a job ends the process, as one leaving any
//   thread does. A job whose failure matters catches and hands it over (a packaged task does).
// - Back-pressure: a bounded queue holds at most `capacity` unfinished jobs (waiting or running);
//   post waits for room.
// - Stopping: stop (or the destructor) refuses every later post, releases a post waiting for
//   room (it returns false, the job unrun), then either runs the jobs already waiting or drops
//   them (destroyed on the stopping thread, never run), lets the running job finish and joins
//   the thread.
class JobQueue {
public:
    using Job = std::function<void()>;
    // What stopping does with the jobs still waiting.
    enum class Pending { Run, Drop };
    static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

    explicit JobQueue(Pending atDestruction = Pending::Run, std::size_t capacity = kUnbounded);
    // Stops as atDestruction says.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Queues the job behind those posted before, waiting for room when the queue is bounded.
    // False (and the job dropped unrun) once the queue is stopping.
    bool post(Job job);
    // Returns once every job posted so far has finished (or been dropped).
    void wait();
    // Owner only. Returns once the thread has ended; later calls do nothing more.
    void stop(Pending pending);

private:
    void work();

    const Pending atDestruction_;
    const std::size_t capacity_;
    std::mutex lock_;
    std::condition_variable posted_;   // the thread sleeps on it: a job came, or stop
    std::condition_variable finished_; // post and wait sleep on it: a job finished, or stop
    std::deque<Job> jobs_;
    std::size_t unfinished_ = 0; // waiting or running
    bool stopping_ = false;
    std::thread thread_;
};
