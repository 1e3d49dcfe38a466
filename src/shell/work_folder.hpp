// A private scratch folder for one conversion, in a temporary folder other local users can
// write to as well.
//
// Design note: the folder is made with mode 0700 and only when nothing exists under its name,
// so nobody can plant it, or a link in its place, beforehand. Every file in it is reached
// through the folder's own descriptor and never through a link, and the whole folder is
// removed when the object goes.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/os/files.hpp"

namespace orvane::shell {

class WorkFolder {
 public:
  // Creates the folder (and the missing folders above it). Fails with the system's text,
  // also when anything already exists under that name: such an entry is left untouched.
  static Result<WorkFolder> create(std::string path);

  WorkFolder(WorkFolder&& other) noexcept = default;
  WorkFolder& operator=(WorkFolder&&) = delete;
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  // Removes the folder and everything in it; failures are ignored.
  ~WorkFolder();

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string at(std::string_view name) const;

  // Writes a new file directly in the folder.
  Result<void> write_file(std::string_view name, std::string_view bytes) const;
  // Reads a regular file directly in the folder; a link, a folder or a device fails.
  Result<std::string> read_file(std::string_view name) const;

 private:
  WorkFolder(std::string path, os::UniqueFd folder)
      : path_(std::move(path)), folder_(std::move(folder)) {}
  std::string path_;
  os::UniqueFd folder_;
};

}  // namespace orvane::shell
