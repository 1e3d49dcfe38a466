#include "vault/notes/import.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/utf8.hpp"
#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"
#include "vault/notes/file_url.hpp"
#include "vault/notes/names.hpp"
#include "vault/notes/note_files.hpp"
#include "vault/paths/file_identity.hpp"
#include "vault/paths/path_guard.hpp"
#include "vault/paths/vault_access.hpp"

namespace orvane::vault {

namespace {

constexpr std::string_view kFileUrlPrefix = "file://";

std::string unsupported_source_text(std::string_view src) {
  std::string text = kUnsupportedSourcePattern;
  text.replace(text.find("{}"), 2, src);
  return text;
}

// The last name of a path, "." parts and trailing separators ignored; empty when the path
// ends in ".." or names only the root.
std::string source_file_name(std::string_view path) {
  std::string_view last;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string_view part = path.substr(start, i - start);
    if (!part.empty() && part != ".") last = part;
    start = i + 1;
  }
  if (last == "..") return "";
  return std::string(last);
}

bool is_copy_unsupported(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
         error == EPERM || error == EBADF;
}

// The rest of in into out with plain reads and writes.
Result<void> copy_by_reading(int in, int out) {
  std::string buffer(1 << 16, '\0');
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(os::last_error_text());
    }
    if (got == 0) return {};
    auto wrote = os::write_all(out, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    if (!wrote) return wrote;
  }
}

// The kernel's in-place copy, falling back to reads and writes where it cannot.
Result<void> copy_contents(int in, int out) {
  for (;;) {
    const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (copied == 0) return {};
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    if (is_copy_unsupported(errno)) return copy_by_reading(in, out);
    return fail(os::last_error_text());
  }
}

Result<void> finish_copy(int in, os::UniqueFd& out, const struct stat& source) {
  auto copied = copy_contents(in, out.get());
  if (!copied) return copied;
  if (::fchmod(out.get(), source.st_mode & 0777) != 0) return fail(os::last_error_text());
  // Written last: every write before it moves the modification time.
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  if (::futimens(out.get(), times) != 0) return fail(os::last_error_text());
  return out.close();
}

}  // namespace

CommandError copy_failed_error(std::string_view detail) {
  return fail_with(kCopyFailedLead, detail);
}

CopyResult copy_regular_file(const std::string& source, const std::string& destination) {
  return copy_regular_file_at(source, AT_FDCWD, destination);
}

CopyResult copy_regular_file_at(const std::string& source, int folder, const std::string& name) {
  // O_NONBLOCK keeps open() of a FIFO from waiting for a writer; regular files ignore it.
  os::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!in.valid()) return {CopyOutcome::failed, os::last_error_text()};
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return {CopyOutcome::failed, os::last_error_text()};
  if (!S_ISREG(info.st_mode)) return {CopyOutcome::failed, os::kNotRegularFileText};

  os::UniqueFd out(
      ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) {
    if (errno == EEXIST) return {CopyOutcome::destination_taken, ""};
    return {CopyOutcome::failed, os::last_error_text()};
  }
  auto finished = finish_copy(in.get(), out, info);
  if (!finished) {
    (void)out.close();
    ::unlinkat(folder, name.c_str(), 0);
    return {CopyOutcome::failed, finished.message()};
  }
  return {CopyOutcome::copied, ""};
}

Result<std::string> import_file(std::string_view vault, std::string_view src) {
  std::string source;
  if (src.starts_with(kFileUrlPrefix)) {
    auto mapped = file_url_to_path(src);
    if (!mapped.ok) {
      if (mapped.error.failure == FileUrlFailure::unparsable) {
        return fail_with(kBadFileUrlLead, mapped.error.text);
      }
      return fail_with(kBadFileUrlLead, src);
    }
    source = std::move(mapped.path);
  } else if (src.find("://") != std::string_view::npos) {
    return fail(unsupported_source_text(src));
  } else {
    source = std::string(src);
  }
  // The system would read a NUL as the end of the path and look at another file.
  if (source.find('\0') != std::string::npos) return fail(kBadSourcePathText);
  if (!path_exists(source)) return fail_with(kSourceNotFoundLead, source);

  const std::string name = source_file_name(source);
  // A '\' would split the name into folders once it is read as a page path.
  if (name.empty() || !is_valid_utf8(name) || name.find('\\') != std::string::npos) {
    return fail(kBadSourcePathText);
  }
  const SplitName split = split_import_name(name);

  auto made = os::create_folders(std::string(vault));
  if (!made) return mkdir_failed_error(made.message());

  struct stat source_info {};
  const bool source_known = ::stat(source.c_str(), &source_info) == 0;
  for (int n = 1; n <= kLastImportCandidate; ++n) {
    std::string candidate = import_candidate(split, n);
    auto guarded = guard_and_open(vault, candidate);
    if (!guarded) return guarded.error();
    // What the name leads to inside the vault: the source itself is answered as it is.
    if (os::Opened there = guarded->root.open(guarded->relative, O_PATH); there.ok()) {
      struct stat info {};
      if (source_known && ::fstat(there.fd.get(), &info) == 0 &&
          info.st_dev == source_info.st_dev && info.st_ino == source_info.st_ino) {
        return candidate;
      }
      continue;
    } else if (there.error == os::kEscapeErrno) {
      return fail(kEscapesText);
    }
    auto copied = copy_regular_file_at(source, guarded->root.fd(), guarded->relative);
    if (copied.outcome == CopyOutcome::copied) return candidate;
    // Something took the name after it was judged free.
    if (copied.outcome == CopyOutcome::destination_taken) continue;
    return copy_failed_error(copied.error);
  }
  return fail(kTooManyCopiesText);
}

}  // namespace orvane::vault
