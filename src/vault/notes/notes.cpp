#include "vault/notes/notes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json/object.hpp>
#include <cerrno>

#include "common/utf8.hpp"
#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"
#include "vault/paths/file_time.hpp"
#include "vault/paths/path_guard.hpp"

namespace orvane::vault {

boost::json::value to_json(const NoteContent& note) {
  boost::json::object object;
  object["path"] = note.path;
  object["markdown"] = note.markdown;
  object["modified"] = note.modified;
  return object;
}

Result<NoteContent> read_note(std::string_view vault, std::string_view path) {
  auto target = guard_vault_path(vault, path);
  if (!target) return target.error();
  auto text = os::read_regular_file(*target);
  if (!text) return fail_with(kReadFailedLead, text.message());
  if (!is_valid_utf8(*text)) return fail_with(kReadFailedLead, kNotUtf8Text);
  auto info = os::stat_path(*target);
  if (!info) return fail_with(kStatFailedLead, info.message());
  return NoteContent{std::string(path), std::move(*text), unix_ms_from_timespec(info->st_mtim)};
}

namespace {

// Writes the text into a fresh temporary file beside the note. The old temporary file, if a
// failed save left one, is removed first; the new one is created exclusively and never through
// a link, so a link planted under the temporary name cannot redirect the write.
Result<void> write_temporary(const std::string& temporary, std::string_view markdown,
                             std::optional<mode_t> mode) {
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return fail(os::last_error_text());
  os::UniqueFd fd(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid()) return fail(os::last_error_text());
  auto cleanup_on_failure = [&](Result<void> result) {
    if (!result) ::unlink(temporary.c_str());
    return result;
  };
  if (mode && ::fchmod(fd.get(), *mode) != 0)
    return cleanup_on_failure(fail(os::last_error_text()));
  auto wrote = os::write_all(fd.get(), markdown);
  if (!wrote) return cleanup_on_failure(wrote);
  if (::fsync(fd.get()) != 0) return cleanup_on_failure(fail(os::last_error_text()));
  return cleanup_on_failure(fd.close());
}

}  // namespace

Result<std::uint64_t> write_note(std::string_view vault, std::string_view path,
                                 std::string_view markdown, std::optional<std::uint64_t> expected) {
  auto target_result = guard_vault_path(vault, path);
  if (!target_result) return target_result.error();
  const std::string& target = *target_result;
  // Its temporary file would land beside the vault, outside it.
  if (names_vault_itself(vault, target)) return fail(kWriteVaultFolderText);

  auto existing = os::stat_path(target);
  if (expected && existing) {
    const std::uint64_t on_disk = unix_ms_from_timespec(existing->st_mtim);
    if (on_disk > *expected) return fail(kConflictLead + std::to_string(on_disk));
  }

  const std::string folder = os::parent_path(target);
  auto made = os::create_folders(folder);
  if (!made) return fail_with(kMkdirFailedLead, made.message());

  // The saved note keeps the permission bits of the file it replaces.
  std::optional<mode_t> mode;
  if (existing && S_ISREG(existing->st_mode)) mode = existing->st_mode & 07777;
  const std::string temporary = target + kTempSuffix;
  auto wrote = write_temporary(temporary, markdown, mode);
  if (!wrote) return fail_with(kTmpWriteFailedLead, wrote.message());

  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    return fail_with(kRenameFailedLead, os::last_error_text());
  }
  // The rename itself must reach the disk too; a failure here leaves the note saved.
  (void)os::sync_parent_folder(target);

  auto after = os::stat_path(target);
  if (!after) return fail_with(kStatAfterWriteFailedLead, after.message());
  return unix_ms_from_timespec(after->st_mtim);
}

Result<std::string> read_vault_bytes(std::string_view vault, std::string_view path) {
  auto target = guard_vault_path(vault, path);
  if (!target) return target.error();
  auto bytes = os::read_regular_file(*target);
  if (!bytes) return fail_with(kReadFailedLead, bytes.message());
  return bytes;
}

}  // namespace orvane::vault
