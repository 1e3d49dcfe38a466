// SHA-256 of a file's content, read in small pieces.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/result.hpp"

namespace orvane::watcher {

using Digest = std::array<std::uint8_t, 32>;

inline constexpr std::size_t kDigestPieceBytes = 16384;
inline constexpr const char* kDigestFailedText = "SHA-256 failed";

// Opens without following a link and without waiting (so a FIFO cannot hang the caller),
// accepts regular files only, and feeds the content to SHA-256 in pieces of kDigestPieceBytes.
Result<Digest> sha256_file(const std::string& path);

}  // namespace orvane::watcher
