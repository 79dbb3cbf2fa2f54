#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tapegrove {

// A single-producer, single-consumer ring of floats: one thread pushes, one
// other thread pops, neither ever waits for the other. Sized once; pushing
// and popping only copy.
class SampleRing {
public:
    explicit SampleRing(std::size_t capacity) : m_data(capacity + 1) {}

    std::size_t capacity() const { return m_data.size() - 1; }

    // Producer side: room left, and a copy of up to `count` values in.
    std::size_t space() const
    {
        const std::size_t write = m_write.load(std::memory_order_relaxed);
        const std::size_t read = m_read.load(std::memory_order_acquire);
        return (read + m_data.size() - write - 1) % m_data.size();
    }
    std::size_t push(const float* values, std::size_t count)
    {
        const std::size_t write = m_write.load(std::memory_order_relaxed);
        count = std::min(count, space());
        const std::size_t first = std::min(count, m_data.size() - write);
        std::memcpy(m_data.data() + write, values, first * sizeof(float));
        std::memcpy(m_data.data(), values + first, (count - first) * sizeof(float));
        m_write.store((write + count) % m_data.size(), std::memory_order_release);
        return count;
    }

    // Consumer side: values waiting, a copy of up to `count` out, and
    // dropping everything waiting.
    std::size_t available() const
    {
        const std::size_t read = m_read.load(std::memory_order_relaxed);
        const std::size_t write = m_write.load(std::memory_order_acquire);
        return (write + m_data.size() - read) % m_data.size();
    }
    std::size_t pop(float* values, std::size_t count)
    {
        const std::size_t read = m_read.load(std::memory_order_relaxed);
        count = std::min(count, available());
        const std::size_t first = std::min(count, m_data.size() - read);
        std::memcpy(values, m_data.data() + read, first * sizeof(float));
        std::memcpy(values + first, m_data.data(), (count - first) * sizeof(float));
        m_read.store((read + count) % m_data.size(), std::memory_order_release);
        return count;
    }
    void clear() { m_read.store(m_write.load(std::memory_order_acquire), std::memory_order_release); }

private:
    std::vector<float> m_data;
    alignas(64) std::atomic<std::size_t> m_write{0};
    alignas(64) std::atomic<std::size_t> m_read{0};
};

} // namespace tapegrove
