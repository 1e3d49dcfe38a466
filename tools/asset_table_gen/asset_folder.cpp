/*
 * Walks the export folder recursively, reads each regular file whole and returns them sorted by
 * key. Any error ends the walk with a failure, never a partial list. Error codes are used
 * throughout, so filesystem errors become failed results rather than exceptions.
 */
#include "asset_table_gen/asset_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace orvane::tools {

namespace {

namespace fs = std::filesystem;

std::string error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
         ")";
}

Result<Bytes> read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // The message reads "path: <strerror text> (os error N)".
  if (fd < 0) return fail_with(path + ": ", error_text(errno));
  Bytes contents;
  std::array<std::uint8_t, 65536> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    // A read interrupted by a signal is retried, not treated as a failure.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // errno is saved first because the close below may overwrite it.
      const int error_number = errno;
      ::close(fd);
      return fail_with(path + ": ", error_text(error_number));
    }
    if (got == 0) break;
    contents.insert(contents.end(), buffer.data(), buffer.data() + got);
  }
  ::close(fd);
  return contents;
}

}  // namespace

Result<std::vector<SourceFile>> read_asset_folder(const std::string& folder) {
  std::error_code error;
  const fs::path root(folder);
  // A missing path also lands here, since is_directory is then false.
  if (!fs::is_directory(root, error))
    return fail_with(kReadFolderFailedLead, folder + ": not a folder");

  std::vector<SourceFile> files;
  fs::recursive_directory_iterator it(root, error);
  if (error) return fail_with(kReadFolderFailedLead, folder + ": " + error.message());
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    // An error from advancing the iterator leaves the loop and is reported once, after it.
    if (error) break;
    const fs::path& path = it->path();
    // For root "web" and file "web/app/capture.html" the key is "/app/capture.html", with forward
    // slashes on every platform.
    const std::string key = "/" + path.lexically_relative(root).generic_string();
    const fs::file_status status = it->status(error);  // links followed
    if (error) return fail_with(kReadFolderFailedLead, key + ": " + error.message());
    // A linked folder is not walked into (it could loop), so it is refused like a device.
    if (fs::is_directory(status) && !it->is_symlink(error)) continue;
    if (!fs::is_regular_file(status)) return fail_with(kNotARegularFileLead, key);
    auto contents = read_whole_file(path.string());
    // The read error already begins with the file's path, so only the lead is added.
    if (!contents) return fail_with(kReadFolderFailedLead, contents.message());
    files.push_back({key, std::move(*contents)});
  }
  if (error) return fail_with(kReadFolderFailedLead, folder + ": " + error.message());

  // std::string comparison orders keys by bytes, for example "/Z.js" before "/a.js".
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.key < b.key; });
  return files;
}

}  // namespace orvane::tools
