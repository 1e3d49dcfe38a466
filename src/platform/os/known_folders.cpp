/*
 * Finds the per-user configuration, cache and data roots from the XDG variables with a HOME
 * fallback, the running executable's folder from /proc/self/exe, and the temporary folder from
 * TMPDIR.
 */
#include "platform/os/known_folders.hpp"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"

namespace orvane::os {

namespace {

Result<std::string> xdg_root(const char* variable, const char* fallback_under_home) {
  // The rules ignore a relative value: only absolute paths count.
  const char* value = std::getenv(variable);
  // An unset, empty or relative value falls through to HOME; e.g. XDG_CACHE_HOME unset and
  // HOME=/home/u gives /home/u/.cache.
  if (value != nullptr && value[0] == '/') return std::string(value);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return fail(kNoHomeText);
  return std::string(home) + "/" + fallback_under_home;
}

}  // namespace

Result<std::string> user_config_root() { return xdg_root("XDG_CONFIG_HOME", ".config"); }
Result<std::string> user_cache_root() { return xdg_root("XDG_CACHE_HOME", ".cache"); }
Result<std::string> user_data_root() { return xdg_root("XDG_DATA_HOME", ".local/share"); }

Result<std::string> executable_dir() {
  std::vector<char> buffer(4096);
  // readlink writes no terminating null, so only the returned length is used to form the path.
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length < 0) return fail(last_error_text());
  return parent_path(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
}

std::string temp_dir() {
  const char* value = std::getenv("TMPDIR");
  if (value != nullptr && value[0] == '/') return value;
  return "/tmp";
}

}  // namespace orvane::os
