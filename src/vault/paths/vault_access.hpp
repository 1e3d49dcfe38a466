// Vault file work done at the moment of use: the guard's checks first, for their texts, then
// every access through a descriptor of the vault folder (platform/os/confined_root.hpp), so a
// folder swapped for a link after the checks still cannot lead outside.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/os/confined_root.hpp"

namespace orvane::vault {

// The failures several vault operations share: the vault folder is missing or no folder, and a
// file they make cannot be created.
inline constexpr const char* kVaultNotFoundLead = "vault not found: ";
inline constexpr const char* kVaultNotDirectoryLead = "vault is not a directory: ";
inline constexpr const char* kCreateFailedLead = "create failed: ";

struct GuardedPath {
  os::ConfinedRoot root;  // the vault folder
  std::string relative;   // the page path's names joined by '/'; "" for the vault itself
};

// The vault folder opened as the root of confined access; "vault unavailable: " + the
// system's text when it cannot be.
Result<os::ConfinedRoot> open_vault_root(std::string_view vault);

// Both steps of the guard on path, then the vault folder opened.
Result<GuardedPath> guard_and_open(std::string_view vault, std::string_view path);

// The error of a confined access: the guard's "path escapes vault" for a lookup that would
// leave the vault, else lead followed by the system's text.
CommandError access_error(std::string_view lead, int error);

}  // namespace orvane::vault
