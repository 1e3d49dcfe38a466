/*
 * Joins the identifier to each user root, adding '/' only when missing, e.g. "/home/u/.config" and
 * "com.x" give "/home/u/.config/com.x"; a root's error passes through unchanged, and resources is
 * the executable's folder without the identifier.
 */
#include "platform/app/app_folders.hpp"

#include "platform/os/known_folders.hpp"

namespace orvane {

namespace {

Result<std::string> joined(Result<std::string> root, std::string_view identifier) {
  if (!root) return root;
  std::string path = std::move(*root);
  if (!path.ends_with('/')) path += '/';
  path += identifier;
  return path;
}

}  // namespace

AppFolders resolve_app_folders(std::string_view identifier) {
  return AppFolders{joined(os::user_config_root(), identifier),
                    joined(os::user_cache_root(), identifier),
                    joined(os::user_data_root(), identifier), os::executable_dir()};
}

}  // namespace orvane
