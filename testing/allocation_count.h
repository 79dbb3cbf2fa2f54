#pragma once

#include <cstdint>

namespace tapegrove::testkit {

// Allocations made through operator new (every form) on the calling thread
// so far. Linking this replaces the program's global operator new and
// delete, which then count and forward to malloc and free; code that must
// not allocate (an audio callback) is checked by taking this before and
// after it runs.
std::int64_t allocationsOnThisThread();

} // namespace tapegrove::testkit
