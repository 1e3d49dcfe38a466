/*
 * Inline commands on the vault folder itself. They list its subfolder names as a JSON array of
 * strings, import a file from a source path and answer the name import_file returns, and answer
 * the canonical path through vault::to_json. Each stops at the first bad key or failed vault call
 * and answers that error.
 */
#include "lib/commands/vault_folder_commands.hpp"

#include <boost/json/array.hpp>

#include "lib/args.hpp"
#include "vault/notes/folders.hpp"
#include "vault/notes/import.hpp"
#include "vault/paths/canonical_path.hpp"

namespace orvane::commands {

CommandReply vault_subdirs(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) return vault.error();
  auto names = vault::list_subfolders(*vault);
  if (!names) return names.error();
  boost::json::array array;
  array.reserve(names->size());
  // A vault with no subfolders answers an empty array [], not null.
  for (const auto& name : *names) array.emplace_back(name);
  return boost::json::value(std::move(array));
}

CommandReply vault_import_file(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) return vault.error();
  auto src = args::string_arg(call, "src");
  if (!src) return src.error();
  auto name = vault::import_file(*vault, *src);
  if (!name) return name.error();
  // The answer is the string import_file returns, not the source path.
  return boost::json::value(*name);
}

CommandReply vault_canonical_path(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) return vault.error();
  auto canonical = vault::canonical_vault_path(*vault);
  if (!canonical) return canonical.error();
  // The canonical path is turned into JSON by vault::to_json, not sent as a bare string.
  return vault::to_json(*canonical);
}

}  // namespace orvane::commands
