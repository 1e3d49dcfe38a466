/*
 * Scans the path once and appends "/" plus each non-empty segment when a separator or the end
 * closes it: "a//b\c" gives "/a/b/c", and "" gives "/".
 */
#include "config/asset_key.hpp"

namespace orvane::config {

std::string asset_key_from_path(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (i > start) {
        key += '/';
        key.append(path.substr(start, i - start));
      }
      start = i + 1;
    }
  }
  return key.empty() ? "/" : key;
}

}  // namespace orvane::config
