#include "platform/os/confined_root.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#include "platform/os/sys_error.hpp"

namespace orvane::os {

namespace {

constexpr int kWalkFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int openat2_call(int dir, const char* path, int flags, mode_t mode, std::uint64_t resolve) {
  struct open_how how {};
  how.flags = static_cast<std::uint64_t>(flags);
  // The kernel refuses a mode without a flag that creates.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) how.mode = mode;
  how.resolve = resolve;
  return static_cast<int>(::syscall(SYS_openat2, dir, path, &how, sizeof how));
}

UniqueFd duplicate(int fd) { return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

// The names of a '/'-separated path; empty parts dropped, "." and ".." kept for the walk.
std::vector<std::string> split(std::string_view path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    if (i > start) names.emplace_back(path.substr(start, i - start));
    start = i + 1;
  }
  return names;
}

// A link's text, or nothing (errno set) when name is not a link.
bool read_link(int dir, const std::string& name, std::string& text) {
  text.resize(PATH_MAX);
  for (;;) {
    const ssize_t got = ::readlinkat(dir, name.c_str(), text.data(), text.size());
    if (got < 0) return false;
    if (static_cast<std::size_t>(got) < text.size()) {
      text.resize(static_cast<std::size_t>(got));
      return true;
    }
    text.resize(text.size() * 2);
  }
}

// One lookup resolved a component at a time: `names` are the real folders from the root to
// `current`, so ".." is a step back along them and never above the root.
class Walk {
 public:
  Walk(int root, const std::vector<std::string>& root_paths, bool follow_links)
      : root_(root), root_paths_(root_paths), follow_links_(follow_links) {}

  Opened run(std::string_view relative, int flags, mode_t mode) {
    current_ = duplicate(root_);
    if (!current_.valid()) return failed(errno);
    for (auto& name : split(relative)) todo_.push_back(std::move(name));
    while (!todo_.empty()) {
      std::string name = std::move(todo_.front());
      todo_.pop_front();
      if (name == ".") continue;
      if (name == "..") {
        if (names_.empty()) return failed(kEscapeErrno);
        names_.pop_back();
        if (const int error = reopen_names(); error != 0) return failed(error);
        continue;
      }
      const bool last = todo_.empty();
      if (!last) {
        UniqueFd next(::openat(current_.get(), name.c_str(), kWalkFolderFlags));
        if (next.valid()) {
          current_ = std::move(next);
          names_.push_back(std::move(name));
          continue;
        }
        const int error = errno;
        if (error != ENOTDIR && error != ELOOP) return failed(error);
        if (const int link_error = follow(name, error); link_error != 0) return failed(link_error);
        continue;
      }
      // O_PATH with O_NOFOLLOW opens a link itself rather than failing: look before opening.
      if ((flags & O_PATH) != 0) {
        struct stat info {};
        if (::fstatat(current_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(info.st_mode)) {
          if (const int link_error = follow(name, ELOOP); link_error != 0) {
            return failed(link_error);
          }
          continue;
        }
      }
      UniqueFd opened(::openat(current_.get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
      if (opened.valid()) return Opened{std::move(opened), 0};
      const int error = errno;
      if (error != ELOOP && error != ENOTDIR && error != EEXIST) return failed(error);
      // EEXIST from O_CREAT|O_EXCL stays: nothing is ever created through a link.
      if (error == EEXIST || (flags & O_NOFOLLOW) != 0) return failed(error);
      if (const int link_error = follow(name, error); link_error != 0) return failed(link_error);
    }
    // The path ended in the folder reached so far ("", ".", or a link to a folder).
    UniqueFd opened(::openat(current_.get(), ".", flags | O_CLOEXEC, mode));
    if (!opened.valid()) return failed(errno);
    return Opened{std::move(opened), 0};
  }

 private:
  static Opened failed(int error) { return Opened{UniqueFd(), error}; }

  // name failed to open with error; when it is a link, its text takes its place.
  int follow(const std::string& name, int error) {
    std::string text;
    if (!read_link(current_.get(), name, text)) return errno == EINVAL ? error : errno;
    if (!follow_links_) return ELOOP;
    if (++links_ > kMaxLinksFollowed) return ELOOP;
    auto parts = split(text);
    if (!text.empty() && text.front() == '/') {
      // Absolute: it must lie under one of the root's own paths, and goes on from the root.
      const std::size_t prefix = matching_root_prefix(parts);
      if (prefix == 0) return kEscapeErrno;
      parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(prefix));
      names_.clear();
      current_ = duplicate(root_);
      if (!current_.valid()) return errno;
    }
    todo_.insert(todo_.begin(), parts.begin(), parts.end());
    return 0;
  }

  // How many leading names of an absolute link's text spell one of the root's paths (its real
  // path, or the path it was opened by); 0 for none.
  std::size_t matching_root_prefix(const std::vector<std::string>& parts) const {
    for (const auto& root_path : root_paths_) {
      const auto root_parts = split(root_path);
      if (root_parts.empty() || parts.size() < root_parts.size()) continue;
      if (std::equal(root_parts.begin(), root_parts.end(), parts.begin())) return root_parts.size();
    }
    return 0;
  }

  // Back to the folder that names_ leads to, from the root.
  int reopen_names() {
    current_ = duplicate(root_);
    for (const auto& name : names_) {
      if (!current_.valid()) return errno;
      current_ = UniqueFd(::openat(current_.get(), name.c_str(), kWalkFolderFlags));
    }
    return current_.valid() ? 0 : errno;
  }

  int root_;
  const std::vector<std::string>& root_paths_;
  bool follow_links_;
  UniqueFd current_;
  std::vector<std::string> names_;
  std::deque<std::string> todo_;
  int links_ = 0;
};

}  // namespace

Result<std::string> descriptor_path(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string text;
  if (!read_link(AT_FDCWD, link, text)) return fail(last_error_text());
  return text;
}

std::string_view relative_folder(std::string_view relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
}

std::string_view relative_name(std::string_view relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string_view::npos ? relative : relative.substr(slash + 1);
}

ConfinedRoot::ConfinedRoot(UniqueFd fd, Resolver resolver, std::string_view opened_as)
    : fd_(std::move(fd)), resolver_(resolver) {
  auto real = descriptor_path(fd_.get());
  if (real) {
    real_path_ = std::move(*real);
    root_paths_.push_back(real_path_);
  }
  // The path the root was opened by may reach it through a link (a vault under a linked home
  // folder); an absolute link written with that path names the same folder. Judged by its text
  // alone, it is read beneath the root all the same.
  if (!opened_as.empty() && opened_as.front() == '/' && opened_as != real_path_) {
    root_paths_.emplace_back(opened_as);
  }
}

Result<ConfinedRoot> ConfinedRoot::open(std::string_view folder, Resolver resolver) {
  // A NUL would cut the path short and name some other folder.
  if (folder.find('\0') != std::string_view::npos) return fail(system_error_text(EINVAL));
  UniqueFd fd(::open(std::string(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return fail(last_error_text());
  return ConfinedRoot(std::move(fd), resolver, folder);
}

ConfinedRoot ConfinedRoot::adopt(UniqueFd folder, Resolver resolver) {
  return ConfinedRoot(std::move(folder), resolver, "");
}

Opened ConfinedRoot::resolve(std::string_view relative, int flags, mode_t mode,
                             bool follow_links) const {
  if (relative.find('\0') != std::string_view::npos) return Opened{UniqueFd(), EINVAL};
  if (resolver_ == Resolver::kernel) {
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    std::uint64_t how = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    if (!follow_links) how |= RESOLVE_NO_SYMLINKS;
    const int fd = openat2_call(fd_.get(), path.c_str(), flags | O_CLOEXEC, mode, how);
    if (fd >= 0) return Opened{UniqueFd(fd), 0};
    const int error = errno;
    // EXDEV may be an absolute link back inside, which only the walk can judge; EAGAIN is a
    // rename racing the lookup.
    const bool walk_instead = error == ENOSYS || error == ENAMETOOLONG || error == EAGAIN ||
                              (error == kEscapeErrno && follow_links);
    if (!walk_instead) return Opened{UniqueFd(), error};
  }
  return walk(relative, flags, mode, follow_links);
}

Opened ConfinedRoot::walk(std::string_view relative, int flags, mode_t mode,
                          bool follow_links) const {
  Walk lookup(fd_.get(), root_paths_, follow_links);
  return lookup.run(relative, flags, mode);
}

Opened ConfinedRoot::open(std::string_view relative, int flags, mode_t mode) const {
  return resolve(relative, flags, mode, true);
}

Opened ConfinedRoot::open_no_links(std::string_view relative, int flags) const {
  return resolve(relative, flags, 0, false);
}

OpenedParent ConfinedRoot::open_parent(std::string_view relative, int folder_flags) const {
  const std::string_view name = relative_name(relative);
  if (name.empty() || name == "." || name == "..") return OpenedParent{UniqueFd(), "", EINVAL};
  Opened folder = open(relative_folder(relative), folder_flags | O_DIRECTORY);
  if (!folder.ok()) return OpenedParent{UniqueFd(), "", folder.error};
  return OpenedParent{std::move(folder.fd), std::string(name), 0};
}

Opened ConfinedRoot::make_folders(std::string_view relative, int folder_flags) const {
  Opened whole = open(relative, folder_flags | O_DIRECTORY);
  if (whole.ok() || (whole.error != ENOENT && whole.error != ENOTDIR)) return whole;
  // Each missing folder is made inside the one before it, each reached again from the root,
  // so a link met on the way is judged like any other.
  const auto names = split(relative);
  std::string prefix;
  for (const auto& name : names) {
    if (!prefix.empty()) prefix += '/';
    prefix += name;
    Opened step = open(prefix, O_PATH | O_DIRECTORY);
    if (step.ok()) continue;
    if (step.error == ENOTDIR) return Opened{UniqueFd(), EEXIST};
    if (step.error != ENOENT) return step;
    OpenedParent parent = open_parent(prefix, O_PATH);
    if (!parent.ok()) return Opened{UniqueFd(), parent.error};
    if (::mkdirat(parent.folder.get(), parent.name.c_str(), 0777) != 0 && errno != EEXIST) {
      return Opened{UniqueFd(), errno};
    }
  }
  return open(relative, folder_flags | O_DIRECTORY);
}

}  // namespace orvane::os
