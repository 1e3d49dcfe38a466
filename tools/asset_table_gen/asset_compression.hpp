// Brotli compression of one file and the SHA-256 source hash of one script.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/app/ipc/call.hpp"

namespace orvane::tools {

inline constexpr int kDefaultBrotliQuality = 11;

// The whole file as one complete brotli stream.
Bytes brotli_compress(std::span<const std::uint8_t> contents, int quality = kDefaultBrotliQuality);

// "'sha256-" + base64 of the SHA-256 digest + "'", ready for a policy's script list.
std::string script_hash_text(std::span<const std::uint8_t> contents);

// ".js" and ".mjs" files are the scripts whose hashes the table carries.
bool is_script_key(std::string_view key);

}  // namespace orvane::tools
