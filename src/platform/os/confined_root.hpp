// File access confined to one folder at the moment of use.
//
// Design note: a path that is checked and then opened again can change in between: a folder
// swapped for a link to somewhere else sends the second lookup outside. So every access here
// starts from a descriptor of the root folder and resolves the rest in one step in the kernel,
// with openat2(RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS): links inside the root still resolve,
// a lookup that would leave it fails with EXDEV. Creating, renaming and removing use the *at
// calls on a parent folder opened that way, so the name they act on is the one resolved.
//
// openat2 refuses every absolute link (even one that points back inside), and is missing on
// old kernels (ENOSYS); a path longer than the system's limit cannot be given to it at all. In
// those cases the path is resolved here one component at a time, each opened with O_NOFOLLOW
// from the folder before it, and each link's text judged against the root: an absolute one
// must lie under the root's real path (or the path it was opened by), and ".." never climbs
// above the root.
//
// A hard link to an outside file is a name inside the root like any other and is served: the
// file system records no direction for it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "platform/os/files.hpp"

namespace orvane::os {

// The errno of a lookup that would leave the root.
inline constexpr int kEscapeErrno = EXDEV;
// Links followed in one lookup before it fails with ELOOP, as the kernel counts them.
inline constexpr int kMaxLinksFollowed = 40;

// How lookups are resolved: by the kernel where it can, or always one component at a time
// (the form old kernels get; tests run both).
enum class Resolver { kernel, component_walk };

// A descriptor, or the errno of the failed lookup.
struct Opened {
  UniqueFd fd;
  int error = 0;
  bool ok() const { return error == 0; }
};

// The folder holding an entry, and the entry's name in it.
struct OpenedParent {
  UniqueFd folder;
  std::string name;
  int error = 0;
  bool ok() const { return error == 0; }
};

class ConfinedRoot {
 public:
  // Opens folder as the root; links in its own path are followed (the root is trusted as
  // given). The failure is the system's text.
  static Result<ConfinedRoot> open(std::string_view folder, Resolver resolver = Resolver::kernel);
  // A root from a folder descriptor already open.
  static ConfinedRoot adopt(UniqueFd folder, Resolver resolver = Resolver::kernel);

  ConfinedRoot(ConfinedRoot&&) noexcept = default;
  ConfinedRoot& operator=(ConfinedRoot&&) noexcept = default;

  int fd() const { return fd_.get(); }
  // The root's real path, read back from its descriptor ("" when that failed).
  const std::string& real_path() const { return real_path_; }

  // Opens relative (names joined by '/'; "" or "." for the root itself) with flags (O_CLOEXEC
  // is always added), following links that stay beneath the root. EXDEV when it would leave.
  Opened open(std::string_view relative, int flags, mode_t mode = 0) const;
  // The same, but no link at all is followed (ELOOP): for walks that never enter links.
  Opened open_no_links(std::string_view relative, int flags) const;
  // The folder that holds relative's last name, opened with folder_flags (O_DIRECTORY
  // added), links before the last name followed beneath the root. EINVAL for the root itself.
  OpenedParent open_parent(std::string_view relative, int folder_flags) const;
  // Creates every missing folder of relative (mode 0777 less the umask) and opens the last
  // with folder_flags; EEXIST when a name on the way is something other than a folder.
  Opened make_folders(std::string_view relative, int folder_flags) const;

 private:
  ConfinedRoot(UniqueFd fd, Resolver resolver, std::string_view opened_as);
  Opened resolve(std::string_view relative, int flags, mode_t mode, bool follow_links) const;
  Opened walk(std::string_view relative, int flags, mode_t mode, bool follow_links) const;

  UniqueFd fd_;
  Resolver resolver_ = Resolver::kernel;
  std::string real_path_;
  std::vector<std::string> root_paths_;  // the real path, and the absolute path opened by
};

// The path a descriptor stands for, read back from the kernel.
Result<std::string> descriptor_path(int fd);

// The folder part of a relative path ("" at the top) and its last name.
std::string_view relative_folder(std::string_view relative);
std::string_view relative_name(std::string_view relative);

}  // namespace orvane::os
