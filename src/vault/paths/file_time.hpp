// Millisecond times: what every reply and the conflict test of a save use.
#pragma once

#include <cstdint>
#include <ctime>

namespace orvane::vault {

// A file time (100-nanosecond ticks since 1601-01-01 UTC, as two 32-bit halves) as
// milliseconds since 1970-01-01 UTC; 0 for anything earlier.
std::uint64_t filetime_to_unix_ms(std::uint32_t low, std::uint32_t high);

// A POSIX time as the same millisecond value the file-time conversion gives.
std::uint64_t unix_ms_from_timespec(const struct timespec& time);

}  // namespace orvane::vault
