/*
 * Installs a new executable by writing the bytes to a hidden temporary file in the target's
 * folder, giving it the old file's permission bits, flushing and closing it, then renaming it over
 * the target. Because the temporary lives in the same folder, the rename stays on one file system
 * and replaces the name in one step. Any failure before the rename removes the temporary and
 * leaves the target untouched.
 */
#include "platform/app/plugins/updater/executable_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"

namespace orvane::updater {

namespace {

Result<std::string> resolve_links(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (resolved) return std::string(resolved.get());
  if (errno == ENOENT) return path;  // nothing there yet: install a new file under the name
  return fail(os::last_error_text());
}

}  // namespace

Result<std::string> running_executable_path() {
  auto resolved = resolve_links("/proc/self/exe");
  if (!resolved) return fail_with(kInstallFailedLead, resolved.message());
  return resolved;
}

Result<void> replace_executable(const std::string& path, std::span<const std::uint8_t> bytes) {
  auto target_result = resolve_links(path);
  if (!target_result) return fail_with(kInstallFailedLead, target_result.message());
  const std::string& target = *target_result;

  mode_t mode = 0755;
  if (auto existing = os::stat_path(target)) {
    if (!S_ISREG(existing->st_mode)) return fail_with(kInstallFailedLead, os::kNotRegularFileText);
    // The low twelve bits keep the setuid, setgid and sticky bits as well as rwx.
    mode = existing->st_mode & 07777;
  }

  const std::string folder = os::parent_path(target);
  // For "/opt/app/tool" this gives "/opt/app/.tool.update-XXXXXX"; mkostemp replaces the Xs with a
  // unique suffix.
  std::string temporary = (folder.empty() ? std::string(".") : folder) + "/." +
                          os::file_name(target) + ".update-XXXXXX";
  os::UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return fail_with(kInstallFailedLead, os::last_error_text());
  auto abandon = [&](const std::string& text) {
    ::unlink(temporary.c_str());
    return fail_with(kInstallFailedLead, text);
  };
  const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto wrote = os::write_all(fd.get(), contents); !wrote) return abandon(wrote.message());
  if (::fchmod(fd.get(), mode) != 0) return abandon(os::last_error_text());
  if (::fsync(fd.get()) != 0) return abandon(os::last_error_text());
  // Closing before the rename surfaces a late write error while the target is still the old file.
  if (auto closed = fd.close(); !closed) return abandon(closed.message());
  if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon(os::last_error_text());
  // The new file is in place; a failed folder flush only weakens crash safety.
  (void)os::sync_parent_folder(target);
  return {};
}

}  // namespace orvane::updater
