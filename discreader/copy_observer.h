#pragma once

#include <cstdint>
#include <string_view>

namespace tapegrove {

// The copy's outside world: its messages, the cancel request, the progress report and the
// clock. The program wires these to standard error, the cancel and progress files and the
// wall clock; tests record them.
class CopyObserver {
public:
    virtual ~CopyObserver() = default;

    // One line for the user, without its line end.
    virtual void message(std::string_view line) = 0;
    virtual bool cancelRequested() = 0;
    virtual void progress(std::int64_t done, std::int64_t total, std::int64_t bad) = 0;
    // Wall-clock seconds; the copy rewrites its progress at most once per second.
    virtual std::int64_t nowSeconds() = 0;
};

} // namespace tapegrove
