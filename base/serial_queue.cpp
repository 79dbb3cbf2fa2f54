#include "base/serial_queue.h"

#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <future>

namespace tapegrove {

namespace {

class SteadyQueueClock final : public QueueClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleepUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, TimePoint deadline) override
    {
        wake.wait_until(lock, deadline);
    }
};

void runLogged(const SerialQueue::Job& job)
{
    try {
        job();
    } catch (const std::exception& error) {
        qWarning("SerialQueue: a job failed: %s", error.what());
    } catch (...) {
        qWarning("SerialQueue: a job failed");
    }
}

} // namespace

QueueClock& QueueClock::steady()
{
    static SteadyQueueClock clock;
    return clock;
}

SerialQueue::SerialQueue(QueueClock& clock) : m_clock(clock), m_worker([this] { run(); }) {}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_tick = nullptr;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void SerialQueue::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_all();
}

void SerialQueue::postAndWait(const Job& job)
{
    if (isCurrent()) {
        job();
        return;
    }
    std::promise<void> done;
    std::future<void> result = done.get_future();
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_jobs.push_back([&job, &done] {
            try {
                job();
                done.set_value();
            } catch (...) {
                done.set_exception(std::current_exception());
            }
        });
    }
    m_wake.notify_all();
    result.get();
}

void SerialQueue::startTimer(std::chrono::nanoseconds interval, Job tick)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_interval = std::max(interval, std::chrono::nanoseconds(1));
        m_tick = std::move(tick);
        m_nextTick = m_clock.now() + m_interval;
    }
    m_wake.notify_all();
}

void SerialQueue::stopTimer()
{
    {
        std::lock_guard lock(m_mutex);
        m_tick = nullptr;
    }
    m_wake.notify_all();
}

bool SerialQueue::timerRunning() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<bool>(m_tick);
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_worker.get_id();
}

void SerialQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A due tick goes before the jobs posted after it fell due.
        if (m_tick && m_clock.now() >= m_nextTick) {
            const QueueClock::TimePoint now = m_clock.now();
            m_nextTick += m_interval;
            if (m_nextTick <= now)
                m_nextTick = now + m_interval;
            Job tick = m_tick;
            lock.unlock();
            runLogged(tick);
            lock.lock();
            continue;
        }
        if (!m_jobs.empty()) {
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            runLogged(job);
            job = nullptr; // captured state dies on the worker, outside the lock
            lock.lock();
            continue;
        }
        if (m_stopping)
            return;
        if (m_tick)
            m_clock.sleepUntil(m_wake, lock, m_nextTick);
        else
            m_wake.wait(lock);
    }
}

} // namespace tapegrove
