#pragma once

// What every benchmark that writes files and watches its memory shares: the
// folder it writes to, the process's resident memory and a steady clock.

#include <QString>

#include <cstdint>
#include <string>

namespace tapegrove::bench {

// $TAPEGROVE_BENCH_DIR, else the system's temporary folder.
QString benchFolder();

// Kilobytes of a "VmRSS:" or "VmHWM:" line of /proc/self/status.
std::int64_t statusKilobytes(const std::string& key);

// Makes the kernel restart the peak resident size (VmHWM) from the current one.
void resetPeak();

// Seconds on the steady clock.
double now();

} // namespace tapegrove::bench
