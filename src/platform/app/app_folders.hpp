// The application's per-user folders, named by its identifier.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane {

struct AppFolders {
  Result<std::string> config;     // $XDG_CONFIG_HOME/<identifier>
  Result<std::string> cache;      // $XDG_CACHE_HOME/<identifier>
  Result<std::string> data;       // $XDG_DATA_HOME/<identifier>: the webview's storage
  Result<std::string> resources;  // the executable's folder
};

// Resolves the folders from the environment now; nothing is created.
AppFolders resolve_app_folders(std::string_view identifier);

}  // namespace orvane
