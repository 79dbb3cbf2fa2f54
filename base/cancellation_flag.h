#pragma once

#include <atomic>

namespace tapegrove {

// Carries a stop request from the main thread to a worker that polls it.
// There is no reset: a job that needs a fresh flag gets a new one.
class CancellationFlag {
public:
    void cancel() { m_value.store(true, std::memory_order_release); }
    bool cancelled() const { return m_value.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_value{false};
};

} // namespace tapegrove
