#pragma once

#include "base/serial_queue.h"

#include <mutex>
#include <utility>
#include <vector>

namespace tapegrove::testkit {

// A QueueClock that moves only when a test calls advance(). A queue's worker
// sleeps until then; advance() wakes it. After advance(), a postAndWait()
// on the queue returns once every tick due by then has run.
class ManualQueueClock final : public QueueClock {
public:
    using Duration = std::chrono::steady_clock::duration;

    TimePoint now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }

    void sleepUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, TimePoint deadline) override
    {
        const Sleeper sleeper{&wake, lock.mutex()};
        {
            std::lock_guard own(m_mutex);
            // Time may have moved between the queue's look at it and here.
            if (m_now >= deadline)
                return;
            m_sleepers.push_back(sleeper);
        }
        wake.wait(lock);
        std::lock_guard own(m_mutex);
        std::erase(m_sleepers, sleeper);
    }

    void advance(Duration step)
    {
        std::vector<Sleeper> sleepers;
        {
            std::lock_guard lock(m_mutex);
            m_now += step;
            sleepers = m_sleepers;
        }
        for (const Sleeper& sleeper : sleepers) {
            // Taking the queue's lock makes sure its worker is asleep, not
            // between its look at the time and its wait.
            std::lock_guard queueLock(*sleeper.mutex);
            sleeper.wake->notify_all();
        }
    }

private:
    struct Sleeper {
        std::condition_variable* wake;
        std::mutex* mutex;
        bool operator==(const Sleeper&) const = default;
    };

    mutable std::mutex m_mutex;
    TimePoint m_now{};
    std::vector<Sleeper> m_sleepers;
};

} // namespace tapegrove::testkit
