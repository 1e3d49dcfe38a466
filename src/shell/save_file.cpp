/*
 * Opens the path for writing, creating or truncating it, writes every byte, then closes
 * explicitly. Each failure answers kWriteFailedLead followed by the system's text.
 */
#include "shell/save_file.hpp"

#include <fcntl.h>

#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"

namespace orvane::shell {

Result<void> save_file(const std::string& path, std::string_view bytes) {
  os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return fail_with(kWriteFailedLead, os::last_error_text());
  auto wrote = os::write_all(fd.get(), bytes);
  if (!wrote) return fail_with(kWriteFailedLead, wrote.message());
  // A delayed write error shows only at close.
  auto closed = fd.close();
  if (!closed) return fail_with(kWriteFailedLead, closed.message());
  return {};
}

}  // namespace orvane::shell
