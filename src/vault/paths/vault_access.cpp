/*
 * Joins the path guard to the confined vault root: guard_and_open runs the lexical check, the join
 * and the inside-vault test, then opens the root, and hands back that root with the relative path
 * that later opens use.
 */
#include "vault/paths/vault_access.hpp"

#include "platform/os/sys_error.hpp"
#include "vault/paths/path_guard.hpp"

namespace orvane::vault {

Result<os::ConfinedRoot> open_vault_root(std::string_view vault) {
  auto root = os::ConfinedRoot::open(vault);
  if (!root) return fail_with(kVaultUnavailableLead, root.message());
  return root;
}

Result<GuardedPath> guard_and_open(std::string_view vault, std::string_view path) {
  auto relative = checked_relative_path(path);
  if (!relative) return relative.error();
  auto resolved = resolve_vault_path(vault, path);
  if (!resolved) return resolved.error();
  if (auto inside = ensure_inside_vault(vault, *resolved); !inside) return inside.error();
  auto root = open_vault_root(vault);
  if (!root) return root.error();
  return GuardedPath{std::move(*root), std::move(*relative)};
}

CommandError access_error(std::string_view lead, int error) {
  // os::kEscapeErrno marks a confined lookup that would leave the vault; it gets the guard's text
  // so both checks fail alike.
  if (error == os::kEscapeErrno) return fail(kEscapesText);
  return fail_with(lead, os::system_error_text(error));
}

}  // namespace orvane::vault
