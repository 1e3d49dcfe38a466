/*
 * Manages a private folder created fresh with mode 0700 and held open by descriptor. Files in it
 * are written and read relative to that descriptor, never following links. Destruction empties the
 * folder recursively and removes it, so the object's lifetime bounds every file in it. at only
 * builds a path text; write_file and read_file go through the open descriptor instead.
 */
#include "shell/work_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/os/sys_error.hpp"

namespace orvane::shell {

namespace {

// Removes everything below the open folder. Links are removed, never followed.
void remove_contents(int folder) {
  const int listing_fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return;
  }
  // Names are gathered and the listing is closed before anything is removed, so deleting entries
  // never disturbs the readdir walk.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);
  for (const auto& name : names) {
    // Without AT_REMOVEDIR, unlinkat removes files and links. Only EISDIR marks a folder to empty
    // and remove; any other failure skips the entry.
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno != EISDIR) continue;
    // O_NOFOLLOW refuses a link swapped in after the unlink failed, so the recursion stays inside
    // the folder.
    os::UniqueFd inner(
        ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner.valid()) continue;
    remove_contents(inner.get());
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace

Result<WorkFolder> WorkFolder::create(std::string path) {
  auto parent = os::create_folders(os::parent_path(path));
  if (!parent) return parent.error();
  // mkdir never follows a link in the last place and fails on anything already there.
  if (::mkdir(path.c_str(), 0700) != 0) return fail(os::last_error_text());
  // Holding the folder by descriptor means later calls act on this folder even if the path is
  // later changed.
  os::UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) return fail(os::last_error_text());
  return WorkFolder(std::move(path), std::move(folder));
}

WorkFolder::~WorkFolder() {
  if (!folder_.valid()) return;  // moved from
  remove_contents(folder_.get());
  folder_ = os::UniqueFd();
  ::rmdir(path_.c_str());
}

std::string WorkFolder::at(std::string_view name) const {
  std::string full = path_;
  full += '/';
  full += name;
  return full;
}

Result<void> WorkFolder::write_file(std::string_view name, std::string_view bytes) const {
  const std::string file(name);
  // O_EXCL with O_NOFOLLOW fails on any existing name, link or not, so each file is created new
  // and readable only by the owner.
  os::UniqueFd fd(::openat(folder_.get(), file.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return fail(os::last_error_text());
  auto wrote = os::write_all(fd.get(), bytes);
  if (!wrote) return wrote;
  return fd.close();
}

Result<std::string> WorkFolder::read_file(std::string_view name) const {
  const std::string file(name);
  // O_NONBLOCK keeps a FIFO planted by the converter from stalling the open.
  os::UniqueFd fd(
      ::openat(folder_.get(), file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return fail(os::last_error_text());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(os::last_error_text());
  if (S_ISDIR(info.st_mode)) return fail(os::system_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail(os::kNotRegularFileText);
  // The size is only a starting guess; the loop grows the buffer by 64 KiB whenever it is full,
  // and the final resize trims the excess. For example, a size of 0 starts empty, grows to 65536,
  // and ends at the number of bytes actually read.
  std::string content(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == content.size()) content.resize(content.size() + 65536);
    const ssize_t got = ::read(fd.get(), content.data() + filled, content.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(os::last_error_text());
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  content.resize(filled);
  return content;
}

}  // namespace orvane::shell
