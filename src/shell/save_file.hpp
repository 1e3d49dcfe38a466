// Writing bytes a page produced to the file the user picked in a save dialog.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane::shell {

inline constexpr const char* kWriteFailedLead = "write failed: ";

// Creates the file or empties it, then writes all bytes. The path is the user's own choice:
// it is used unchanged, with no folder created and no confinement.
Result<void> save_file(const std::string& path, std::string_view bytes);

}  // namespace orvane::shell
