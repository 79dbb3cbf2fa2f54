#pragma once

#include <QString>

#include <functional>
#include <future>

class QObject;

namespace tapegrove {

class JobStatus;

// The background worker of one kind of long job (a WAV export run, a
// migration), one at a time on the global thread pool. Its status texts and
// progress, and at its end what it hands back, reach the job status through
// calls queued on a receiver (the model): they run on the main thread, and Qt
// drops them once the receiver is gone. The owner's destruction stops and
// waits for a running worker, so none outlives the job status.
class JobWorker {
public:
    // Called on the worker's thread; they post to the job status.
    using StatusReport = std::function<void(const QString&)>;
    using ProgressReport = std::function<void(double)>;
    // What the run's end does to the job status, on the main thread.
    using Ending = std::function<void(JobStatus&)>;
    // The run itself, on the worker's thread.
    using Work = std::function<Ending(const StatusReport& status, const ProgressReport& progress)>;
    // The ending when a std::exception (out of memory or the like) escapes the
    // work, from its "ERRO — " message: the model must not stay busy.
    using Failure = std::function<Ending(const QString& message)>;

    JobWorker() = default;
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;
    // Cancels the job status's current run and waits for a running worker.
    ~JobWorker();

    // Waits for the previous worker, then starts `work`.
    void start(QObject& receiver, JobStatus& status, Work work, Failure failure);

    // Blocks until the running worker (if any) has finished; its results are
    // still to be delivered by the event loop.
    void wait();

private:
    JobStatus* m_status = nullptr;
    std::future<void> m_done;
};

} // namespace tapegrove
