#include "archive/background_sha256.h"

#include <algorithm>
#include <system_error>

namespace tapegrove {

namespace {

// The most hashed between two looks at m_abandoned (a few milliseconds).
constexpr std::size_t kPiece = std::size_t(4) << 20;

} // namespace

BackgroundSha256::BackgroundSha256(const char* start) : m_start(start)
{
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had: finish() hashes everything itself.
    }
}

BackgroundSha256::~BackgroundSha256()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void BackgroundSha256::filled(std::size_t length)
{
    {
        const std::lock_guard lock(m_mutex);
        m_filled = length;
    }
    m_wake.notify_one();
}

void BackgroundSha256::run()
{
    try {
        for (;;) {
            std::size_t target = 0;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_abandoned || m_complete || m_filled > m_hashed; });
                if (m_abandoned || (m_complete && m_filled == m_hashed))
                    return;
                target = m_filled;
            }
            while (m_hashed < target) {
                if (m_abandoned.load(std::memory_order_relaxed))
                    return;
                const std::size_t piece = std::min(target - m_hashed, kPiece);
                m_hash.update(m_start + m_hashed, piece);
                m_hashed += piece;
            }
        }
    } catch (...) {
        m_failure = std::current_exception();
    }
}

Sha256Digest BackgroundSha256::finish()
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_complete = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    if (m_failure)
        std::rethrow_exception(m_failure);
    // Whatever the thread did not hash (all of it, without a thread).
    m_hash.update(m_start + m_hashed, m_filled - m_hashed);
    m_hashed = m_filled;
    return m_hash.finish();
}

} // namespace tapegrove
