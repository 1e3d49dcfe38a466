/*
 * Answers existence and identity questions with stat, lstat and fstatat; each failed call makes
 * the answer false, so a missing name is never the same file as another.
 */
#include "vault/paths/file_identity.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace orvane::vault {

namespace {

// Device and inode together: inode numbers repeat across file systems, so the device is compared
// too.
bool same_identity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool path_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool entry_exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  // stat follows links, so a link and its target count as one file here but not in same_entry.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         same_identity(first, second);
}

bool same_entry(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 &&
         same_identity(first, second);
}

bool entry_exists_at(int folder, const std::string& name) {
  struct stat info {};
  // The name is looked up relative to the open folder descriptor, and a final link is not
  // followed.
  return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool same_entry_at(int folder, const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::fstatat(folder, a.c_str(), &first, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstatat(folder, b.c_str(), &second, AT_SYMLINK_NOFOLLOW) == 0 &&
         same_identity(first, second);
}

bool is_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace orvane::vault
