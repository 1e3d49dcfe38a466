// Changing which files a vault holds: a new empty note from a title, a rename that follows
// a new title, a move to another vault-relative path, and a delete. None of them ever
// replaces a file it did not mean to: names are taken only when nothing is there.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "vault/paths/vault_access.hpp"  // the failures vault operations share

namespace orvane::vault {

inline constexpr const char* kTooManyCollisionsText = "too many collisions";
inline constexpr const char* kSourceNotFoundLead = "source not found: ";
inline constexpr const char* kDestinationExistsText = "destination already exists";
inline constexpr const char* kSourceMissingText = "source not found";
inline constexpr const char* kMoveFailedLead = "move failed: ";
inline constexpr const char* kDeleteFailedLead = "delete failed: ";

// "mkdir failed: ", "move failed: " and "rename failed: " followed by the system's text.
CommandError mkdir_failed_error(std::string_view detail);
CommandError move_failed_error(std::string_view detail);
CommandError rename_failed_error(std::string_view detail);

// Creates an empty note at the vault root named after the title (Plan.md, then Plan-2.md
// ...) and answers its file name.
Result<std::string> new_note(std::string_view vault, std::string_view suggested_title);

// Gives the note at path a file name from the new title in its own folder, keeping its
// extension, and answers the new vault-relative path with '/' separators. A title that
// yields the note's own name changes nothing.
Result<std::string> rename_note(std::string_view vault, std::string_view path,
                                std::string_view new_title);

// Moves the entry at path to new_path, creating missing folders, and answers new_path with
// '/' separators. An existing destination is refused, never replaced.
Result<std::string> move_entry(std::string_view vault, std::string_view path,
                               std::string_view new_path);

// Removes the file (or link) at path; folders are refused.
Result<void> delete_file(std::string_view vault, std::string_view path);

}  // namespace orvane::vault
