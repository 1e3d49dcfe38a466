/*
 * Splits paths into components and places an event path under the vault by comparing whole
 * components. It then turns the result into the vault-relative text that change events carry,
 * dropping paths the pages never show. components_below also serves changed_parts, which needs the
 * raw names. watch_event_relative_path adds the filters and the lossy UTF-8 conversion.
 */
#include "watcher/event_path.hpp"

#include <algorithm>

#include "vault/notes/notes.hpp"  // the temporary files of note saving
#include "watcher/lossy_utf8.hpp"

namespace orvane::watcher {

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  // Runs up to at == size so a last component without a trailing slash is taken; empty pieces
  // between slashes are skipped.
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

std::optional<std::vector<std::string_view>> components_below(std::string_view vault_path,
                                                              std::string_view event_path) {
  const auto is_absolute = [](std::string_view path) {
    return !path.empty() && path.front() == '/';
  };
  // An absolute path never matches a relative one, even when their components agree.
  if (is_absolute(vault_path) != is_absolute(event_path)) return std::nullopt;
  const auto root = path_components(vault_path);
  auto full = path_components(event_path);
  // Whole components mean a vault at /v does not contain /vault/x, although the text is a prefix.
  if (full.size() < root.size() || !std::equal(root.begin(), root.end(), full.begin())) {
    return std::nullopt;
  }
  full.erase(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(root.size()));
  return full;
}

std::optional<std::string> watch_event_relative_path(std::string_view vault_path,
                                                     std::string_view event_path) {
  const auto below = components_below(vault_path, event_path);
  if (!below) return std::nullopt;
  std::string relative;
  for (const std::string_view name : *below) {
    // A .orvane4 name at any depth, not only at the top, drops the path.
    if (name == kPagesFolderName) return std::nullopt;
    if (name.find('\\') != std::string_view::npos) return std::nullopt;
    if (!relative.empty()) relative += '/';
    relative += name;
  }
  // The names are joined first and then made lossy text, so the temporary-suffix test sees the
  // replaced form.
  std::string text = utf8_lossy(relative);
  if (text.ends_with(vault::kTempSuffix)) return std::nullopt;
  return text;
}

}  // namespace orvane::watcher
