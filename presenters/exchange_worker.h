// The thread that talks to the device for the start dialog, so that its UI thread never
// waits on the line: one job at a time, handed over by the UI thread. A job returns its
// answer, a task that the worker hands to `post` (which runs it on the UI thread) once the
// job counts as done. A job handed over while another runs is refused, never queued: two
// exchanges never meet on the line.
//
//   ExchangeWorker worker([&](std::function<void()> task) { view.PostToUi(std::move(task)); });
//   worker.Run([](const CancelRequest& cancel) { bool ok = Exchange(&cancel);
//                                                return [ok] { Show(ok); }; });
//   worker.WaitIdle();  // before someone else uses the port
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

#include "common/cancel_request.h"

namespace kvd {

class ExchangeWorker {
  public:
    using Task = std::function<void()>;
    // `cancel` is set by Cancel() and by the destructor; the job hands it to its device calls.
    // What it returns (may be empty) goes to `post`.
    using Job = std::function<Task(const CancelRequest& cancel)>;
    using Post = std::function<void(Task task)>;

    // `post` is called on the worker's thread and must be safe there.
    explicit ExchangeWorker(Post post);
    // Cancels the job under way, waits for it to return, and ends the thread.
    ~ExchangeWorker();
    ExchangeWorker(const ExchangeWorker&) = delete;
    ExchangeWorker& operator=(const ExchangeWorker&) = delete;

    // Hands `job` to the thread; false, and the job is dropped, while another is under way.
    bool Run(Job job);
    // From Run until the job has returned.
    bool IsBusy() const;
    // Waits until the job under way, if any, has returned.
    void WaitIdle();
    // Asks the job under way to stop at its next check; the next Run clears the request.
    void Cancel() { cancel_.Request(); }

  private:
    void Loop(std::stop_token stop);

    Post post_;
    mutable std::mutex lock_;
    std::condition_variable_any wake_;  // a job came, or the thread is to end
    std::condition_variable idle_;      // a job returned
    Job job_;                           // guarded by lock_: handed over, not yet taken
    bool busy_ = false;                 // guarded by lock_
    CancelRequest cancel_;
    std::jthread thread_;  // last: it starts once the members above are made
};

}  // namespace kvd
