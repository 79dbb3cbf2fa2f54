#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tapegrove {

// The time a SerialQueue's timer follows, and how its worker sleeps until a
// tick is due. Tests give the queue a clock they move by hand
// (testkit::ManualQueueClock), so no test waits for real time.
class QueueClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~QueueClock() = default;
    virtual TimePoint now() const = 0;
    // Called with `lock` held; returns with it held, at `deadline` by this
    // clock, on a notification of `wake`, or spuriously.
    virtual void sleepUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, TimePoint deadline) = 0;

    // std::chrono::steady_clock, shared by every queue that is given no clock.
    static QueueClock& steady();
};

// One worker thread that runs posted jobs one at a time, in the order they
// were posted, and a repeating timer whose ticks run on the same thread.
// Jobs are not cancelled: destruction stops the timer, runs every job already
// posted and joins the worker. A job or tick that throws is logged and
// dropped; the queue goes on.
class SerialQueue {
public:
    using Job = std::function<void()>;

    // `clock` must outlive the queue.
    explicit SerialQueue(QueueClock& clock = QueueClock::steady());
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(Job job);

    // Runs `job` on the worker after everything posted before it and returns
    // when it has run; its exception is rethrown here. Called from the
    // worker itself (inside a job or tick), it runs `job` at once.
    void postAndWait(const Job& job);

    // (Re)starts the repeating timer: `tick` runs on the worker every
    // `interval`, the first time one interval from now. Ticks that fall due
    // while the worker is busy are merged into one.
    void startTimer(std::chrono::nanoseconds interval, Job tick);
    // After it returns no further tick starts (one already running, on
    // another thread, may still finish).
    void stopTimer();
    bool timerRunning() const;

    // True on the worker thread.
    bool isCurrent() const;

private:
    void run();

    QueueClock& m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    Job m_tick;
    std::chrono::nanoseconds m_interval{0};
    QueueClock::TimePoint m_nextTick;
    bool m_stopping = false;
    std::thread m_worker; // last: starts once the rest is built
};

} // namespace tapegrove
