// The path guard: every vault-relative path a page sends is confined to its vault before
// anything is read, written, moved or deleted. Always resolve_vault_path, then
// ensure_inside_vault on its result, then the operation.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane::vault {

inline constexpr const char* kEmptyPathText = "empty path";
inline constexpr const char* kAbsolutePathText = "absolute path not allowed";
inline constexpr const char* kTraversalText = "path traversal blocked";
inline constexpr const char* kUnsupportedComponentText = "unsupported path component";
inline constexpr const char* kNulInPathText = "path contains a NUL character";
inline constexpr const char* kVaultUnavailableLead = "vault unavailable: ";
inline constexpr const char* kPathUnavailableLead = "path unavailable: ";
inline constexpr const char* kEscapesText = "path escapes vault";

// The lexical check alone: the path's names joined by '/', "" for a path of only '.' parts.
Result<std::string> checked_relative_path(std::string_view path);

// Lexical check of a page path (both '/' and '\' separate, on every platform), then the
// join: the vault string, a '/', and the path's components joined with '/'. A path of only
// '.' components resolves to the vault string itself.
Result<std::string> resolve_vault_path(std::string_view vault, std::string_view path);

// The nearest existing ancestor of target (target itself when it exists) must resolve,
// links followed, inside the resolved vault folder, compared component by component.
Result<void> ensure_inside_vault(std::string_view vault, std::string_view target);

// Both steps, the form every command uses.
Result<std::string> guard_vault_path(std::string_view vault, std::string_view path);

// True when the resolved path names the vault folder itself (a path of only '.' parts).
bool names_vault_itself(std::string_view vault, std::string_view resolved);

}  // namespace orvane::vault
