#include "watcher/event_path.hpp"

#include <vector>

#include "watcher/lossy_utf8.hpp"

namespace orvane::watcher {

namespace {

// The non-empty components, so "a//b/" and "a/b" name the same place.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace

std::optional<std::string> watch_event_relative_path(std::string_view vault_path,
                                                     std::string_view event_path) {
  if (is_absolute(vault_path) != is_absolute(event_path)) return std::nullopt;
  const auto root = components(vault_path);
  const auto full = components(event_path);
  if (full.size() < root.size()) return std::nullopt;
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (root[i] != full[i]) return std::nullopt;
  }

  std::string relative;
  for (std::size_t i = root.size(); i < full.size(); ++i) {
    if (full[i] == kPagesFolderName) return std::nullopt;
    if (full[i].find('\\') != std::string_view::npos) return std::nullopt;
    if (!relative.empty()) relative += '/';
    relative += full[i];
  }
  std::string text = utf8_lossy(relative);
  if (text.ends_with(kSaveTemporarySuffix)) return std::nullopt;
  return text;
}

}  // namespace orvane::watcher
