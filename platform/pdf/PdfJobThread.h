#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that runs the jobs handed to it one after the other, in the order they
// came. It starts with the first job and stays for the next ones: starting a thread per job
// cost more than deflating a small page.
class PdfJobThread {
public:
    PdfJobThread() = default;
    // Runs the jobs still waiting, then stops the thread.
    ~PdfJobThread();
    PdfJobThread(const PdfJobThread&) = delete;
    PdfJobThread& operator=(const PdfJobThread&) = delete;

    void post(std::function<void()> job);
    // Returns once every job posted so far has run.
    void wait();

private:
    void work();

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false; // a job has been taken and is not finished yet
    bool stopping_ = false;
    std::thread thread_;
};
