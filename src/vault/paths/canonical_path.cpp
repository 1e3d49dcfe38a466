/*
 * Resolves a vault folder with realpath and checks, in order, that it resolved, that it is a
 * folder and that its text is valid UTF-8, each failure with its own text.
 */
#include "vault/paths/canonical_path.hpp"

#include <boost/json/object.hpp>
#include <cstdlib>
#include <memory>

#include "common/utf8.hpp"
#include "platform/os/sys_error.hpp"
#include "vault/paths/file_identity.hpp"

namespace orvane::vault {

boost::json::value to_json(const CanonicalVaultPath& canonical) {
  boost::json::object object;
  object["path"] = canonical.path;
  object["comparisonKey"] = canonical.comparison_key;
  return object;
}

Result<CanonicalVaultPath> canonical_vault_path(std::string_view vault) {
  const std::string folder(vault);
  // realpath with a null buffer allocates the result, which std::free releases.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return fail_with(kFolderUnavailableLead, os::last_error_text());
  std::string path(resolved.get());
  if (!is_folder(path)) return fail(kNotAFolderText);
  if (!is_valid_utf8(path)) return fail_with(kFolderUnavailableLead, kFolderPathNotUtf8Text);
  return CanonicalVaultPath{path, path};
}

}  // namespace orvane::vault
