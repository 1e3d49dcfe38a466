// Small POSIX file helpers whose failures carry the system's text.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace orvane::os {

inline constexpr const char* kNotRegularFileText = "not a regular file";
// "file too large (<n> bytes)": a file beyond what the caller can hold.
inline constexpr const char* kFileTooLargePattern = "file too large ({} bytes)";

std::string file_too_large_text(std::uint64_t size);

// Reads a whole regular file, links followed. A folder fails with the system's EISDIR text;
// a FIFO, socket or device fails with kNotRegularFileText instead of blocking the thread.
Result<std::string> read_regular_file(const std::string& path);

// Reads a whole regular file from an open descriptor in one allocation of the size fstat
// gives (what a writer appends meanwhile is not read). Larger than max_bytes fails with
// file_too_large_text, and so does a size the process cannot allocate. The same refusals as
// read_regular_file for folders and other kinds of file.
Result<std::string> read_open_file(int fd, std::uint64_t max_bytes);

// stat (links followed) or lstat, with the system's text on failure.
Result<struct stat> stat_path(const std::string& path);
Result<struct stat> lstat_path(const std::string& path);

// Writes all bytes to an open descriptor, retrying short writes and interrupts.
Result<void> write_all(int fd, std::string_view bytes);

// fsync of the folder that holds path, so a rename inside it survives a crash.
Result<void> sync_parent_folder(const std::string& path);

// Creates the folder and every missing folder above it (mode 0777 less the umask).
Result<void> create_folders(const std::string& path);

// Gives the calling thread a descriptor table of its own (a copy of the process's), so that
// its opens and closes take no lock shared with other threads: on many cores that lock is
// what limits threads that each open thousands of files. Only for a thread started for that
// work, which must not rely on descriptors that other threads open after this call. A failure
// leaves the shared table, which only costs speed.
void use_own_descriptor_table();

// The folder part of a path ("" for a bare name, "/" for a top-level entry) and the name.
std::string parent_path(std::string_view path);
std::string file_name(std::string_view path);

// A descriptor closed on scope exit.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports the close's own error (which can carry a delayed write error).
  Result<void> close();

 private:
  int fd_ = -1;
};

}  // namespace orvane::os
