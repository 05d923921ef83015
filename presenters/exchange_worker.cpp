#include "presenters/exchange_worker.h"

namespace kvd {

ExchangeWorker::ExchangeWorker(Post post)
    : post_(std::move(post)), thread_([this](std::stop_token stop) { Loop(stop); }) {}

ExchangeWorker::~ExchangeWorker() {
    cancel_.Request();
    thread_.request_stop();  // wakes the thread through wake_'s stop callback
    thread_.join();
}

bool ExchangeWorker::Run(Job job) {
    {
        const std::lock_guard guard(lock_);
        if (busy_) return false;
        busy_ = true;
        cancel_.Clear();
        job_ = std::move(job);
    }
    wake_.notify_one();
    return true;
}

bool ExchangeWorker::IsBusy() const {
    const std::lock_guard guard(lock_);
    return busy_;
}

void ExchangeWorker::WaitIdle() {
    std::unique_lock lock(lock_);
    idle_.wait(lock, [this] { return !busy_; });
}

void ExchangeWorker::Loop(std::stop_token stop) {
    std::unique_lock lock(lock_);
    while (wake_.wait(lock, stop, [this] { return static_cast<bool>(job_); }) &&
           !stop.stop_requested()) {
        Job job = std::move(job_);
        job_ = nullptr;
        lock.unlock();
        Task answer = job(cancel_);
        job = nullptr;  // what it holds goes before the job counts as done
        lock.lock();
        busy_ = false;
        idle_.notify_all();
        if (answer) {
            // Not under our lock: posting takes the view's own.
            lock.unlock();
            post_(std::move(answer));
            lock.lock();
        }
    }
    // Stopped with a job handed over but not taken: it never runs.
    busy_ = false;
    idle_.notify_all();
}

}  // namespace kvd
