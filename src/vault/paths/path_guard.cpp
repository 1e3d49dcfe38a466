#include "vault/paths/path_guard.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/os/sys_error.hpp"

namespace orvane::vault {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }
bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The Windows reading of a path's start: a drive ("C:"), a share ("\\server\share") or a
// verbatim or device prefix ("\\?\", "\\.\"). Kept as a text rule on every platform so one
// page path gets one answer everywhere. Answers the prefix length, 0 for none.
std::size_t windows_prefix_length(std::string_view path) {
  if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') return 2;
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    // "\\server\share", "\\?\C:", "\\.\device": a prefix runs over two more parts.
    std::size_t pos = 2;
    for (int part = 0; part < 2 && pos < path.size(); ++part) {
      while (pos < path.size() && !is_separator(path[pos])) ++pos;
      if (part == 0 && pos < path.size()) ++pos;
    }
    return pos;
  }
  return 0;
}

bool has_prefix_and_root(std::string_view path) {
  const std::size_t prefix = windows_prefix_length(path);
  if (prefix == 0) return false;
  if (prefix == 2 && path[1] == ':') return path.size() > 2 && is_separator(path[2]);
  return true;  // shares and verbatim paths always carry their root
}

std::vector<std::string_view> split_components(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/') {
      if (i > start) parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

Result<std::string> canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return fail(os::last_error_text());
  return std::string(resolved.get());
}

bool starts_with_components(std::string_view path, std::string_view base) {
  const auto path_parts = split_components(path);
  const auto base_parts = split_components(base);
  if (path_parts.size() < base_parts.size()) return false;
  for (std::size_t i = 0; i < base_parts.size(); ++i) {
    if (path_parts[i] != base_parts[i]) return false;
  }
  return true;
}

// The lexical parent: the text before the last component, "/" for a top-level entry, and
// nothing for "/" itself or a bare name.
bool parent_of(std::string& path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos || path == "/") return false;
  path.resize(slash == 0 ? 1 : slash);
  return true;
}

}  // namespace

Result<std::string> checked_relative_path(std::string_view path) {
  if (path.empty()) return fail(kEmptyPathText);
  if (path.find('\0') != std::string_view::npos) return fail(kNulInPathText);
  if (has_prefix_and_root(path)) return fail(kAbsolutePathText);

  std::string relative;
  std::size_t start = 0;
  bool first = true;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !is_separator(path[i])) continue;
    const std::string_view part = path.substr(start, i - start);
    start = i + 1;
    if (first) {
      first = false;
      // A leading separator is a root; a leading "C:" or "\\server\share" is a prefix.
      if (part.empty() || windows_prefix_length(path) != 0) return fail(kUnsupportedComponentText);
    }
    if (part.empty() || part == ".") continue;
    if (part == "..") return fail(kTraversalText);
    if (!relative.empty()) relative += '/';
    relative += part;
  }
  return relative;
}

Result<std::string> resolve_vault_path(std::string_view vault, std::string_view path) {
  auto relative = checked_relative_path(path);
  if (!relative) return relative;
  std::string resolved(vault);
  if (relative->empty()) return resolved;
  if (resolved.empty() || resolved.back() != '/') resolved += '/';
  resolved += *relative;
  return resolved;
}

Result<void> ensure_inside_vault(std::string_view vault, std::string_view target) {
  auto vault_canonical = canonical(std::string(vault));
  if (!vault_canonical) return fail_with(kVaultUnavailableLead, vault_canonical.message());

  std::string probe(target);
  for (;;) {
    struct stat info {};
    if (stat(probe.c_str(), &info) == 0) {
      auto probe_canonical = canonical(probe);
      if (!probe_canonical) return fail_with(kPathUnavailableLead, probe_canonical.message());
      if (starts_with_components(*probe_canonical, *vault_canonical)) return {};
      return fail(kEscapesText);
    }
    // Present but unreachable through its link: a dangling link is never followed.
    if (lstat(probe.c_str(), &info) == 0) return fail(kEscapesText);
    if (!parent_of(probe)) return fail(kEscapesText);
  }
}

Result<std::string> guard_vault_path(std::string_view vault, std::string_view path) {
  auto resolved = resolve_vault_path(vault, path);
  if (!resolved) return resolved;
  auto inside = ensure_inside_vault(vault, *resolved);
  if (!inside) return inside.error();
  return resolved;
}

bool names_vault_itself(std::string_view vault, std::string_view resolved) {
  return resolved == vault;
}

}  // namespace orvane::vault
