#include "vault/notes/note_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/os/confined_root.hpp"
#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"
#include "vault/notes/names.hpp"
#include "vault/notes/notes.hpp"
#include "vault/notes/rename_path.hpp"
#include "vault/paths/file_identity.hpp"
#include "vault/paths/path_guard.hpp"
#include "vault/paths/vault_access.hpp"

namespace orvane::vault {

namespace {

// The longest suffix a note candidate adds to its stem: "-9998." before the extension.
std::size_t candidate_suffix_bytes(std::string_view extension) {
  return 1 + std::to_string(kLastNoteCandidate).size() + 1 + extension.size();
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
int create_empty_file(int folder, const std::string& name) {
  os::UniqueFd fd(
      ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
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
  auto root = os::ConfinedRoot::open(vault);
  if (!root) return fail_with(kVaultNotFoundLead, vault);
  const std::string stem = fit_stem_to_name_limit(title_to_file_stem(suggested_title),
                                                  candidate_suffix_bytes(kDefaultNoteExtension));
  for (int n = 1; n <= kLastNoteCandidate; ++n) {
    std::string candidate = note_candidate(stem, kDefaultNoteExtension, n);
    const int error = create_empty_file(root->fd(), candidate);
    // Something has the name (a dangling link included).
    if (error == EEXIST) continue;
    if (error != 0) return fail_with(kCreateFailedLead, os::system_error_text(error));
    return candidate;
  }
  return fail(kTooManyCollisionsText);
}

Result<std::string> rename_note(std::string_view vault, std::string_view path,
                                std::string_view new_title) {
  auto guarded = guard_and_open(vault, path);
  if (!guarded) return guarded.error();
  const std::string& relative = guarded->relative;
  if (os::Opened source = guarded->root.open(relative, O_PATH); !source.ok()) {
    if (source.error == os::kEscapeErrno) return fail(kEscapesText);
    return fail_with(kSourceNotFoundLead, path);
  }
  // The vault folder is no note; renaming the name it is reached by would break the vault.
  if (relative.empty()) return rename_failed_error(os::system_error_text(EINVAL));
  os::OpenedParent parent = guarded->root.open_parent(relative, O_PATH);
  if (!parent.ok()) return access_error(kRenameFailedLead, parent.error);
  const int folder = parent.folder.get();
  const std::string& name = parent.name;

  std::vector<std::string> names = path_names(path);
  if (!names.empty()) names.pop_back();
  std::string folder_path;
  for (const auto& part : names) folder_path += part + "/";

  const std::string extension = note_extension(name);
  const std::string stem =
      fit_stem_to_name_limit(title_to_file_stem(new_title), candidate_suffix_bytes(extension));
  for (int n = 1; n <= kLastNoteCandidate; ++n) {
    const std::string candidate = note_candidate(stem, extension, n);
    const std::string new_path = folder_path + candidate;
    if (candidate == name) return new_path;
    const bool taken = entry_exists_at(folder, candidate);
    // A taken name is still ours when it is the note's own entry in another letter case.
    if (taken && !same_entry_at(folder, candidate, name)) continue;
    const int error = taken ? rename_through_temporary(folder, name, candidate)
                            : rename_at(folder, name, folder, candidate);
    if (error == 0) return new_path;
    // The name was taken in between, or it is a second hard link of the note: try the next.
    if (error == EEXIST) continue;
    return rename_failed_error(os::system_error_text(error));
  }
  return fail(kTooManyCollisionsText);
}

Result<std::string> move_entry(std::string_view vault, std::string_view path,
                               std::string_view new_path) {
  auto source_relative = checked_relative_path(path);
  if (!source_relative) return source_relative.error();
  auto destination_relative = checked_relative_path(new_path);
  if (!destination_relative) return destination_relative.error();
  auto source = resolve_vault_path(vault, path);
  auto destination = resolve_vault_path(vault, new_path);
  if (auto inside = ensure_inside_vault(vault, *source); !inside) return inside.error();
  if (auto inside = ensure_inside_vault(vault, *destination); !inside) return inside.error();
  auto root = open_vault_root(vault);
  if (!root) return root.error();

  if (*source_relative == *destination_relative) return std::string(new_path);
  if (os::Opened there = root->open(*destination_relative, O_PATH); there.ok()) {
    return fail(kDestinationExistsText);
  } else if (there.error == os::kEscapeErrno) {
    return fail(kEscapesText);
  }
  if (os::Opened here = root->open(*source_relative, O_PATH); !here.ok()) {
    if (here.error == os::kEscapeErrno) return fail(kEscapesText);
    return fail(kSourceMissingText);
  }
  // Moving the vault folder would move the name the vault is reached by.
  if (source_relative->empty()) return move_failed_error(os::system_error_text(EINVAL));

  os::OpenedParent from = root->open_parent(*source_relative, O_PATH);
  if (!from.ok()) return access_error(kMoveFailedLead, from.error);
  // The destination "." (the vault itself) exists and was refused above.
  os::Opened to_folder = root->make_folders(os::relative_folder(*destination_relative), O_PATH);
  if (!to_folder.ok()) return access_error(kMkdirFailedLead, to_folder.error);
  const std::string to_name(os::relative_name(*destination_relative));
  const int error = rename_at(from.folder.get(), from.name, to_folder.fd.get(), to_name);
  if (error == EEXIST) return fail(kDestinationExistsText);
  if (error != 0) return move_failed_error(os::system_error_text(error));
  return with_forward_slashes(new_path);
}

Result<void> delete_file(std::string_view vault, std::string_view path) {
  auto guarded = guard_and_open(vault, path);
  if (!guarded) return guarded.error();
  // unlink() would remove a vault reached through a link; the vault is a folder.
  if (guarded->relative.empty()) return fail_with(kDeleteFailedLead, os::system_error_text(EISDIR));
  os::OpenedParent parent = guarded->root.open_parent(guarded->relative, O_PATH);
  if (!parent.ok()) return access_error(kDeleteFailedLead, parent.error);
  if (::unlinkat(parent.folder.get(), parent.name.c_str(), 0) != 0) {
    return fail_with(kDeleteFailedLead, os::last_error_text());
  }
  return {};
}

}  // namespace orvane::vault
