/*
 * Draws the per-run invoke key with getrandom and encodes it as Z85 text. Offered keys are
 * compared without stopping at the first differing byte.
 */
#include "platform/app/ipc/invoke_key.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/os/sys_error.hpp"

namespace orvane {

namespace {

constexpr char kZ85Alphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

}  // namespace

std::string z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) std::abort();  // invariant: callers pass whole 4-byte groups
  std::string text;
  text.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    // Each group is read big-endian and written as five base-85 digits, most significant first.
    // For example, the value 85 gives the digits 0,0,0,1,0, so "00010".
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char group[5];
    for (int digit = 4; digit >= 0; --digit) {
      group[digit] = kZ85Alphabet[value % 85];
      value /= 85;
    }
    text.append(group, 5);
  }
  return text;
}

std::string draw_invoke_key() {
  std::array<std::uint8_t, kInvokeKeyBytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may fill fewer bytes than asked, so the loop continues from where it stopped; an
    // interrupted call is retried.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "cannot draw the invoke key: %s\n", os::last_error_text().c_str());
      std::abort();
    }
    filled += static_cast<std::size_t>(got);
  }
  return z85_encode(bytes);
}

bool same_invoke_key(std::string_view expected, std::string_view offered) {
  // The length is not secret, so a mismatch returns at once; only the contents go through the
  // constant-time loop.
  if (expected.size() != offered.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    difference |= static_cast<unsigned char>(expected[i] ^ offered[i]);
  }
  // Keep the loop from being turned into an early-exit comparison.
  volatile unsigned char result = difference;
  return result == 0;
}

}  // namespace orvane
