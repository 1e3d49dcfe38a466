#include "vault/notes/note_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"
#include "vault/notes/file_identity.hpp"
#include "vault/notes/names.hpp"
#include "vault/notes/notes.hpp"
#include "vault/notes/rename_path.hpp"
#include "vault/paths/path_guard.hpp"

namespace orvane::vault {

namespace {

// The longest suffix a note candidate adds to its stem: "-9998." before the extension.
std::size_t candidate_suffix_bytes(std::string_view extension) {
  return 1 + std::to_string(kLastNoteCandidate).size() + 1 + extension.size();
}

std::string join_name(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

// The names of a page path, both separators splitting, "." and empty parts dropped.
std::vector<std::string> path_names(std::string_view path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    const std::string_view part = path.substr(start, i - start);
    if (!part.empty() && part != ".") names.emplace_back(part);
    start = i + 1;
  }
  return names;
}

std::string with_forward_slashes(std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Creates an empty file only where nothing at all is, never through a link. Answers 0 or
// the errno.
int create_empty_file(const std::string& path) {
  os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid()) return errno;
  return 0;
}

}  // namespace

CommandError mkdir_failed_error(std::string_view detail) {
  return fail_with(kMkdirFailedLead, detail);
}
CommandError move_failed_error(std::string_view detail) {
  return fail_with(kMoveFailedLead, detail);
}
CommandError rename_failed_error(std::string_view detail) {
  return fail_with(kRenameFailedLead, detail);
}

Result<std::string> new_note(std::string_view vault, std::string_view suggested_title) {
  const std::string folder(vault);
  if (!is_folder(folder)) return fail_with(kVaultNotFoundLead, vault);
  const std::string stem = fit_stem_to_name_limit(title_to_file_stem(suggested_title),
                                                  candidate_suffix_bytes(kDefaultNoteExtension));
  for (int n = 1; n <= kLastNoteCandidate; ++n) {
    std::string candidate = note_candidate(stem, kDefaultNoteExtension, n);
    const std::string path = join_name(folder, candidate);
    if (path_exists(path)) continue;
    const int error = create_empty_file(path);
    // Something took the name after it was judged free (or a dangling link holds it).
    if (error == EEXIST) continue;
    if (error != 0) return fail_with(kCreateFailedLead, os::system_error_text(error));
    return candidate;
  }
  return fail(kTooManyCollisionsText);
}

Result<std::string> rename_note(std::string_view vault, std::string_view path,
                                std::string_view new_title) {
  auto target_result = guard_vault_path(vault, path);
  if (!target_result) return target_result.error();
  const std::string& target = *target_result;
  if (!path_exists(target)) return fail_with(kSourceNotFoundLead, path);
  // The vault folder is no note; renaming the name it is reached by would break the vault.
  if (names_vault_itself(vault, target)) return rename_failed_error(os::system_error_text(EINVAL));

  std::vector<std::string> names = path_names(path);
  if (!names.empty()) names.pop_back();
  std::string folder;
  for (const auto& name : names) folder += name + "/";

  const std::string extension = note_extension(os::file_name(target));
  const std::string stem =
      fit_stem_to_name_limit(title_to_file_stem(new_title), candidate_suffix_bytes(extension));
  for (int n = 1; n <= kLastNoteCandidate; ++n) {
    std::string new_path = folder + note_candidate(stem, extension, n);
    auto full = resolve_vault_path(vault, new_path);
    if (!full) return full.error();
    const bool taken = entry_exists(*full);
    // A taken name is still ours when it is the note's own entry in another letter case.
    if (taken && !same_entry(*full, target)) continue;
    auto inside = ensure_inside_vault(vault, *full);
    if (!inside) return inside.error();
    if (*full == target) return new_path;

    const int error = taken ? rename_through_temporary(target, *full) : rename_path(target, *full);
    if (error == 0) return new_path;
    // The name was taken in between, or it is a second hard link of the note: try the next.
    if (error == EEXIST) continue;
    return rename_failed_error(os::system_error_text(error));
  }
  return fail(kTooManyCollisionsText);
}

Result<std::string> move_entry(std::string_view vault, std::string_view path,
                               std::string_view new_path) {
  auto source = resolve_vault_path(vault, path);
  if (!source) return source.error();
  auto destination = resolve_vault_path(vault, new_path);
  if (!destination) return destination.error();
  if (auto inside = ensure_inside_vault(vault, *source); !inside) return inside.error();
  if (auto inside = ensure_inside_vault(vault, *destination); !inside) return inside.error();

  if (*source == *destination) return std::string(new_path);
  if (path_exists(*destination)) return fail(kDestinationExistsText);
  if (!path_exists(*source)) return fail(kSourceMissingText);
  // Moving the vault folder would move the name the vault is reached by.
  if (names_vault_itself(vault, *source)) return move_failed_error(os::system_error_text(EINVAL));

  auto made = os::create_folders(os::parent_path(*destination));
  if (!made) return mkdir_failed_error(made.message());
  const int error = rename_path(*source, *destination);
  if (error == EEXIST) return fail(kDestinationExistsText);
  if (error != 0) return move_failed_error(os::system_error_text(error));
  return with_forward_slashes(new_path);
}

Result<void> delete_file(std::string_view vault, std::string_view path) {
  auto target = guard_vault_path(vault, path);
  if (!target) return target.error();
  // unlink() would remove a vault reached through a link; the vault is a folder.
  if (names_vault_itself(vault, *target)) {
    return fail_with(kDeleteFailedLead, os::system_error_text(EISDIR));
  }
  if (::unlink(target->c_str()) != 0) return fail_with(kDeleteFailedLead, os::last_error_text());
  return {};
}

}  // namespace orvane::vault
