// The folders of the XDG base directory rules, and the executable's own folder.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane::os {

inline constexpr const char* kNoHomeText = "no home folder: HOME is not set";

// $XDG_CONFIG_HOME, else $HOME/.config (likewise cache: .cache, data: .local/share).
Result<std::string> user_config_root();
Result<std::string> user_cache_root();
Result<std::string> user_data_root();

// The folder that holds the running executable.
Result<std::string> executable_dir();

// $TMPDIR, else /tmp.
std::string temp_dir();

}  // namespace orvane::os
