/*
 * Decides whether names in a folder compare without case. The file system's statfs type is checked
 * first, and settles the answer for file systems that fold every name. Otherwise the folder's own
 * attribute flags from FS_IOC_GETFLAGS decide. Both probes only gather these two optional facts
 * and hand them to classify_case_sensitivity, so a failed statfs merely skips the type test.
 */
#include "vault/listing/case_sensitivity.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <string>

#include "platform/os/files.hpp"

namespace orvane::vault {

namespace {

// Not every libc header set names it yet.
constexpr unsigned kCaseFoldFlag = 0x40000000;  // FS_CASEFOLD_FL

constexpr long kMsdosMagic = 0x4d44;  // vfat, msdos
constexpr long kExfatMagic = 0x2011bab0;
constexpr long kNtfs3Magic = 0x7366746e;  // ntfs3
constexpr long kNtfsMagic = 0x5346544e;   // the older ntfs driver
constexpr long kHfsMagic = 0x4244;
constexpr long kHfsPlusMagic = 0x482b;

// A refused ioctl, as on file systems without attribute flags, yields nothing. That nothing turns
// the answer undetermined unless the type already decided.
std::optional<unsigned> folder_flags(int fd) {
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return std::nullopt;
  return static_cast<unsigned>(flags);
}

}  // namespace

bool folds_case_as_a_whole(long file_system_type) {
  switch (file_system_type) {
    case kMsdosMagic:
    case kExfatMagic:
    case kNtfs3Magic:
    case kNtfsMagic:
    case kHfsMagic:
    case kHfsPlusMagic:
      return true;
    default:
      return false;
  }
}

CaseSensitivity classify_case_sensitivity(std::optional<long> file_system_type,
                                          std::optional<unsigned> flags) {
  // The type wins even when the flags query failed: a folder on one of these file systems with
  // flags absent is still insensitive.
  if (file_system_type && folds_case_as_a_whole(*file_system_type)) {
    return CaseSensitivity::insensitive;
  }
  if (!flags) return CaseSensitivity::undetermined;
  return (*flags & kCaseFoldFlag) != 0 ? CaseSensitivity::insensitive : CaseSensitivity::sensitive;
}

CaseSensitivity probe_case_sensitivity_fd(int folder_fd) {
  struct statfs info {};
  std::optional<long> type;
  if (::fstatfs(folder_fd, &info) == 0) type = static_cast<long>(info.f_type);
  return classify_case_sensitivity(type, folder_flags(folder_fd));
}

CaseSensitivity probe_case_sensitivity(std::string_view folder) {
  // A NUL would cut the C string short and probe some other folder.
  if (folder.find('\0') != std::string_view::npos) return CaseSensitivity::undetermined;
  const std::string path(folder);
  struct statfs info {};
  std::optional<long> type;
  if (::statfs(path.c_str(), &info) == 0) type = static_cast<long>(info.f_type);
  // The attribute query needs an open folder; one that denies reading cannot be asked.
  os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
  // Flags stay empty when the folder cannot be opened.
  std::optional<unsigned> flags;
  if (fd.valid()) flags = folder_flags(fd.get());
  return classify_case_sensitivity(type, flags);
}

}  // namespace orvane::vault
