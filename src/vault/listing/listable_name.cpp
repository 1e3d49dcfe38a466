/*
 * Finds a path's last real component by dropping trailing slashes and "." parts, then rejects
 * hidden, non-UTF-8 and in-progress-save names.
 */
#include "vault/listing/listable_name.hpp"

#include "common/utf8.hpp"
#include "vault/notes/notes.hpp"

namespace orvane::vault {

std::string_view last_component(std::string_view path, bool& found) {
  found = false;
  for (;;) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (path.empty()) return {};
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // "a/." names a; a path that is only "." has no name.
    if (name == "." && slash != std::string_view::npos) {
      path = path.substr(0, slash);
      continue;
    }
    if (name == "." || name == "..") return {};
    found = true;
    return name;
  }
}

bool is_listable_name(std::string_view path) {
  bool found = false;
  const std::string_view name = last_component(path, found);
  if (!found || !is_valid_utf8(name)) return false;
  // The name is non-empty here, because found is set only for a real component.
  if (name.front() == '.') return false;
  const std::string_view suffix = kTempSuffix;
  return !(name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix);
}

}  // namespace orvane::vault
