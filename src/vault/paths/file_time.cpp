/*
 * Converts file times and POSIX times to milliseconds since 1970, routing POSIX times through the
 * file-time conversion so both round alike.
 */
#include "vault/paths/file_time.hpp"

namespace orvane::vault {

namespace {
constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000;
constexpr std::int64_t kTicksPerMs = 10000;
constexpr std::int64_t kTicksPerSecond = 10000000;
}  // namespace

std::uint64_t filetime_to_unix_ms(std::uint32_t low, std::uint32_t high) {
  const auto ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
  // Tick counts beyond the int64 range turn negative in the cast and, like any time before 1970,
  // answer 0.
  if (ticks < kUnixEpochAsFileTime) return 0;
  return static_cast<std::uint64_t>((ticks - kUnixEpochAsFileTime) / kTicksPerMs);
}

std::uint64_t unix_ms_from_timespec(const struct timespec& time) {
  // Through file-time ticks, so sub-millisecond rests and pre-1970 times round exactly as the
  // file-time conversion does.
  if (time.tv_sec < 0) return 0;
  // Example: tv_sec 1 and tv_nsec 1500000 give 10000000 + 15000 ticks past the epoch, and dividing
  // by kTicksPerMs answers 1001 ms; nanoseconds below 100 are dropped.
  const auto ticks = static_cast<std::uint64_t>(time.tv_sec) * kTicksPerSecond +
                     static_cast<std::uint64_t>(time.tv_nsec) / 100 + kUnixEpochAsFileTime;
  return filetime_to_unix_ms(static_cast<std::uint32_t>(ticks & 0xffffffffu),
                             static_cast<std::uint32_t>(ticks >> 32));
}

}  // namespace orvane::vault
