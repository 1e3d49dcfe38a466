// The invoke key: a secret drawn once per run that every page call must carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::size_t kInvokeKeyBytes = 16;
inline constexpr std::size_t kInvokeKeyLength = 20;  // Z85 text of the 16 bytes

// Z85 (the ZeroMQ base-85 text form). The input length must be a multiple of 4.
std::string z85_encode(std::span<const std::uint8_t> bytes);

// 16 bytes from the system's random source, as Z85 text. Without a random source no call
// could be checked, so a failure ends the process.
std::string draw_invoke_key();

// Compares in time that depends only on the lengths, so a page cannot find the key byte by
// byte by timing refusals.
bool same_invoke_key(std::string_view expected, std::string_view offered);

}  // namespace orvane
