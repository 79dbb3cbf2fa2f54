#pragma once

#include "base/sha256.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>

namespace tapegrove {

// SHA-256 of a run of bytes that is being filled front to back (a file read
// in chunks, discs copied one after the other), computed on a thread of its
// own while the rest is still coming in: the caller's work and the hash then
// take about the longer of the two, not their sum. Where no thread can be
// started, finish() hashes on the caller's thread instead.
class BackgroundSha256 {
public:
    // The run starts at `start`; nothing of it is filled yet.
    explicit BackgroundSha256(const char* start);
    // Without finish(), the hash is abandoned: the thread stops after the piece
    // it is hashing.
    ~BackgroundSha256();
    BackgroundSha256(const BackgroundSha256&) = delete;
    BackgroundSha256& operator=(const BackgroundSha256&) = delete;

    // [start, start + length) is filled and stays unchanged until finish()
    // returns or this object goes. `length` never shrinks between calls.
    void filled(std::size_t length);
    // The hash of [start, start + the last length given), once everything has
    // been hashed. Called once.
    Sha256Digest finish();

private:
    void run();

    const char* const m_start;
    Sha256 m_hash;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::size_t m_filled = 0; // under m_mutex
    bool m_complete = false;  // under m_mutex: no more filled() calls
    std::atomic<bool> m_abandoned{false};
    std::size_t m_hashed = 0; // the thread's (the caller's once it has ended)
    std::exception_ptr m_failure;
    std::thread m_thread; // last: starts once everything above is set up
};

} // namespace tapegrove
