// Replacing the program's executable with a new one, atomically: a reader of the path sees the
// old file or the new one, never a part of either. The running process keeps its old image.
#pragma once

#include <span>
#include <string>

#include "common/result.hpp"

namespace orvane::updater {

inline constexpr const char* kInstallFailedLead = "update install failed: ";

// The file the running program was started from (links resolved).
Result<std::string> running_executable_path();

// Writes the bytes to a fresh file beside the target (the target's permission bits, or 0755
// for a new one), flushes it, renames it over the target and flushes the folder. A link at
// path is followed, so the file it points to is the one replaced. On failure the old
// executable stays as it was and the temporary file is removed.
Result<void> replace_executable(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace orvane::updater
