/*
 * Maps each notified path to the part of the vault whose snapshot it can change, following what
 * the listing walk shows. part_of walks a path's names until it reaches one the walk hides, and
 * keeps the path up to there only when that hidden name carries ignore rules for its folder.
 * changed_parts applies this to every event path of a batch. It switches to a whole pass, with no
 * parts, when an error came or the part is the vault itself. Otherwise it keeps only the parts not
 * inside another kept one.
 */
#include "watcher/changed_parts.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "vault/ignore/ignore_files.hpp"
#include "vault/listing/listable_name.hpp"
#include "watcher/event_path.hpp"

namespace orvane::watcher {

namespace {

bool walk_shows(std::string_view name) {
  return name != vault::kNodeModulesName && vault::is_listable_name(name) &&
         name.find('\\') == std::string_view::npos;
}

// Whether the names from a hidden one on can change the rules of the folder holding it.
bool changes_folder_rules(const std::vector<std::string_view>& names, std::size_t hidden) {
  const std::string_view name = names[hidden];
  // Counts the names after the hidden one: for a/.git/info/exclude with the hidden name at index
  // 1, below is 2.
  const std::size_t below = names.size() - hidden - 1;
  if (name == vault::ignore::kGitignoreName || name == vault::ignore::kDotIgnoreName ||
      name == vault::ignore::kJujutsuFolderName) {
    return below == 0;
  }
  if (name != vault::ignore::kGitFolderName) return false;
  if (below == 0) return true;
  const std::string_view next = names[hidden + 1];
  // Only a commondir file directly inside the repository marker counts; anything below a commondir
  // entry does not.
  if (next == "commondir") return below == 1;
  // The info folder itself or its exclude file count; any other file under info does not.
  return next == "info" && (below == 1 || (below == 2 && names[hidden + 2] == "exclude"));
}

std::string joined(const std::vector<std::string_view>& names, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) path += '/';
    path += names[i];
  }
  return path;
}

std::optional<std::string> part_of(const std::vector<std::string_view>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (walk_shows(names[i])) continue;
    // Returns the names before the hidden one, so a/.gitignore gives the part "a" and a top-level
    // .gitignore gives "", the whole vault.
    if (changes_folder_rules(names, i)) return joined(names, i);
    return std::nullopt;
  }
  // Every name is shown, so the whole path is its own part; an empty name list, the vault folder
  // itself, also gives "".
  return joined(names, names.size());
}

}  // namespace

std::optional<std::string> changed_part_of(std::string_view relative) {
  return part_of(path_components(relative));
}

ChangedParts changed_parts(const std::string& vault_path,
                           const std::vector<os::FsNotification>& batch) {
  ChangedParts changed;
  for (const auto& notification : batch) {
    const auto* event = std::get_if<os::FsEvent>(&notification);
    if (event == nullptr) {
      changed.whole = true;
      continue;
    }
    for (const auto& path : event->paths) {
      auto names = components_below(vault_path, path);
      // Paths outside the vault are skipped.
      if (!names) continue;
      auto part = part_of(*names);
      if (!part) continue;
      // An empty part is the vault folder or a rule file at its top, so the whole vault must be
      // looked at again.
      if (part->empty()) changed.whole = true;
      changed.parts.push_back(std::move(*part));
    }
  }
  if (changed.whole) {
    changed.parts.clear();
    return changed;
  }
  // A part inside another is looked at with it.
  const std::set<std::string> all(changed.parts.begin(), changed.parts.end());
  std::vector<std::string> kept;
  for (const auto& part : all) {
    bool covered = false;
    // Tests each prefix ending before a slash: for a/b/c, "a" and "a/b" are looked up; walking the
    // set in order keeps kept ascending.
    for (std::size_t slash = part.find('/'); slash != std::string::npos && !covered;
         slash = part.find('/', slash + 1)) {
      covered = all.count(part.substr(0, slash)) > 0;
    }
    if (!covered) kept.push_back(part);
  }
  changed.parts = std::move(kept);
  return changed;
}

}  // namespace orvane::watcher
