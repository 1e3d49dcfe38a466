/*
 * Builds a list of stat stamps for everything outside the vault that the listing's ignore rules
 * depend on, so comparing two lists shows a change that no watcher reports. The order is fixed:
 * the resolved vault path, the user's config and excludes files, then each folder above the vault
 * from its parent up to "/". A failed stat is kept as its errno, so a file appearing or vanishing
 * also changes the stamp.
 */
#include "vault/ignore/outside_rules_stamp.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "vault/ignore/ignore_files.hpp"

namespace orvane::vault::ignore {

namespace {

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

PlaceStamp stamp(std::string path) {
  PlaceStamp place;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    place.error = errno;
  } else {
    place.device = info.st_dev;
    place.inode = info.st_ino;
    place.size = static_cast<std::uint64_t>(info.st_size);
    place.modified_ns = nanoseconds(info.st_mtim);
    place.changed_ns = nanoseconds(info.st_ctim);
  }
  place.path = std::move(path);
  return place;
}

}  // namespace

OutsideRulesStamp stamp_rules_outside_vault(const std::string& vault, const GitUserFiles& user) {
  OutsideRulesStamp stamps;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(vault.c_str(), nullptr),
                                                       &std::free);
  // The resolved path itself: a vault named through a link that now points elsewhere.
  stamps.push_back(PlaceStamp{resolved ? resolved.get() : "", resolved ? 0 : errno});
  for (auto& file : user.config_files()) stamps.push_back(stamp(std::move(file)));
  if (auto file = user.default_excludes_file()) stamps.push_back(stamp(std::move(*file)));
  const auto excludes = global_excludes_file(user);
  // A relative excludes path is resolved below whichever folder above the vault is a repository
  // top, so it is stamped once per folder in the loop; an absolute one is stamped once here.
  const bool relative_excludes = excludes && !excludes->empty() && excludes->front() != '/';
  if (excludes && !relative_excludes) stamps.push_back(stamp(*excludes));
  if (!resolved) return stamps;

  const std::string canonical = resolved.get();
  const char* const kNames[] = {kGitignoreName,     kDotIgnoreName,      kGitFolderName,
                                kJujutsuFolderName, ".git/info/exclude", ".git/commondir"};
  // Every folder from "/" down to the vault's parent.
  for (std::size_t end = canonical.rfind('/'); end != std::string::npos;
       end = end == 0 ? std::string::npos : canonical.rfind('/', end - 1)) {
    // end 0 gives "/"; for "/a/b" the folders are "/a/" and then "/".
    const std::string folder = canonical.substr(0, end) + "/";
    for (const char* name : kNames) stamps.push_back(stamp(folder + name));
    if (relative_excludes) stamps.push_back(stamp(folder + *excludes));
    if (end == 0) break;
  }
  return stamps;
}

}  // namespace orvane::vault::ignore
