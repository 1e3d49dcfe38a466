#include "vault/notes/notes.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json/object.hpp>
#include <cerrno>

#include "common/utf8.hpp"
#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"
#include "vault/paths/file_time.hpp"
#include "vault/paths/path_guard.hpp"
#include "vault/paths/vault_access.hpp"

namespace orvane::vault {

boost::json::value to_json(const NoteContent& note) {
  boost::json::object object;
  object["path"] = note.path;
  object["markdown"] = note.markdown;
  object["modified"] = note.modified;
  return object;
}

namespace {

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

// The file at the guarded path, opened beneath the vault folder for reading.
Result<os::UniqueFd> open_for_reading(std::string_view vault, std::string_view path) {
  auto guarded = guard_and_open(vault, path);
  if (!guarded) return guarded.error();
  os::Opened opened = guarded->root.open(guarded->relative, kReadFlags);
  if (!opened.ok()) return access_error(kReadFailedLead, opened.error);
  return std::move(opened.fd);
}

// Holds an exclusive lock on a folder for as long as it lives. Every save of a note takes the
// lock of the note's folder, so saves from two processes follow one another whole.
class FolderLock {
 public:
  explicit FolderLock(int folder_fd) : fd_(folder_fd) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() { ::flock(fd_, LOCK_UN); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

// Writes the text into a fresh temporary file in the note's folder. The old temporary file, if
// a failed save left one, is removed first; the new one is created exclusively and never
// through a link, so a link planted under the temporary name cannot redirect the write.
Result<void> write_temporary(int folder_fd, const std::string& temporary, std::string_view markdown,
                             std::optional<mode_t> mode) {
  if (::unlinkat(folder_fd, temporary.c_str(), 0) != 0 && errno != ENOENT) {
    return fail(os::last_error_text());
  }
  os::UniqueFd fd(::openat(folder_fd, temporary.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid()) return fail(os::last_error_text());
  auto cleanup_on_failure = [&](Result<void> result) {
    if (!result) ::unlinkat(folder_fd, temporary.c_str(), 0);
    return result;
  };
  if (mode && ::fchmod(fd.get(), *mode) != 0) {
    return cleanup_on_failure(fail(os::last_error_text()));
  }
  auto wrote = os::write_all(fd.get(), markdown);
  if (!wrote) return cleanup_on_failure(wrote);
  if (::fsync(fd.get()) != 0) return cleanup_on_failure(fail(os::last_error_text()));
  return cleanup_on_failure(fd.close());
}

}  // namespace

Result<NoteContent> read_note(std::string_view vault, std::string_view path) {
  auto fd = open_for_reading(vault, path);
  if (!fd) return fd.error();
  auto text = os::read_open_file(fd->get(), kMaxReadBytes);
  if (!text) return fail_with(kReadFailedLead, text.message());
  if (!is_valid_utf8(*text)) return fail_with(kReadFailedLead, kNotUtf8Text);
  struct stat info {};
  if (::fstat(fd->get(), &info) != 0) return fail_with(kStatFailedLead, os::last_error_text());
  return NoteContent{std::string(path), std::move(*text), unix_ms_from_timespec(info.st_mtim)};
}

Result<std::uint64_t> note_size(std::string_view vault, std::string_view path) {
  auto fd = open_for_reading(vault, path);
  if (!fd) return fd.error();
  struct stat info {};
  if (::fstat(fd->get(), &info) != 0) return fail_with(kStatFailedLead, os::last_error_text());
  return static_cast<std::uint64_t>(info.st_size);
}

boost::json::value large_note_json(std::string_view path, std::uint64_t size) {
  boost::json::object object;
  object["path"] = path;
  object["size"] = size;
  return object;
}

std::string note_text_bytes(const NoteContent& note) {
  const std::string time = std::to_string(note.modified);
  std::string bytes;
  bytes.reserve(time.size() + 1 + note.markdown.size());
  bytes.append(time).append(1, '\n').append(note.markdown);
  return bytes;
}

Result<std::uint64_t> write_note(std::string_view vault, std::string_view path,
                                 std::string_view markdown, std::optional<std::uint64_t> expected) {
  auto guarded = guard_and_open(vault, path);
  if (!guarded) return guarded.error();
  // Its temporary file would land beside the vault, outside it.
  if (guarded->relative.empty()) return fail(kWriteVaultFolderText);
  const os::ConfinedRoot& root = guarded->root;
  const std::string_view relative = guarded->relative;

  // The note's folder, made when missing; opened for reading, which flock needs.
  os::Opened folder = root.make_folders(os::relative_folder(relative), O_RDONLY);
  if (!folder.ok() && folder.error == EACCES) {
    // A folder that may be written but not read: saved all the same, without the lock.
    folder = root.make_folders(os::relative_folder(relative), O_PATH);
  }
  if (!folder.ok()) return access_error(kMkdirFailedLead, folder.error);
  std::optional<FolderLock> lock;
  if ((::fcntl(folder.fd.get(), F_GETFL) & O_PATH) == 0) lock.emplace(folder.fd.get());

  // From here to the rename nothing else saves into this folder, so the test of the time and
  // the publishing of the new text are one step for every save that takes the lock.
  std::optional<struct stat> existing;
  if (os::Opened note = root.open(relative, O_PATH); note.ok()) {
    struct stat info {};
    if (::fstat(note.fd.get(), &info) == 0) existing = info;
  } else if (note.error == os::kEscapeErrno) {
    return fail(kEscapesText);
  }
  if (expected && existing) {
    const std::uint64_t on_disk = unix_ms_from_timespec(existing->st_mtim);
    if (on_disk > *expected) return fail(kConflictLead + std::to_string(on_disk));
  }

  // The saved note keeps the permission bits of the file it replaces.
  std::optional<mode_t> mode;
  if (existing && S_ISREG(existing->st_mode)) mode = existing->st_mode & 07777;
  const std::string name(os::relative_name(relative));
  const std::string temporary = name + kTempSuffix;
  auto wrote = write_temporary(folder.fd.get(), temporary, markdown, mode);
  if (!wrote) return fail_with(kTmpWriteFailedLead, wrote.message());

  if (::renameat(folder.fd.get(), temporary.c_str(), folder.fd.get(), name.c_str()) != 0) {
    return fail_with(kRenameFailedLead, os::last_error_text());
  }
  // The rename itself must reach the disk too; a failure here leaves the note saved.
  (void)::fsync(folder.fd.get());

  struct stat after {};
  if (::fstatat(folder.fd.get(), name.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0) {
    return fail_with(kStatAfterWriteFailedLead, os::last_error_text());
  }
  return unix_ms_from_timespec(after.st_mtim);
}

Result<std::string> read_vault_bytes(std::string_view vault, std::string_view path) {
  auto fd = open_for_reading(vault, path);
  if (!fd) return fd.error();
  auto bytes = os::read_open_file(fd->get(), kMaxReadBytes);
  if (!bytes) return fail_with(kReadFailedLead, bytes.message());
  return bytes;
}

}  // namespace orvane::vault
