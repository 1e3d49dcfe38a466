/*
 * Makes a uniquely named folder under the system temporary directory and removes it, with
 * everything below it, when the object is destroyed. The helpers join relative paths to that
 * folder and write, read or probe files there. Cleanup errors go into an ignored error_code, so
 * the destructor never throws.
 */
#include "support/temp_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvane::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place and creates the folder with owner-only access, so
  // pattern then holds the final path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Restore access first, so folders a test locked can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Links are skipped so that chmod never changes a folder outside the temporary one.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::at(const std::string& relative) const { return path_ + "/" + relative; }

std::string TempDir::write(const std::string& relative, const std::string& content) const {
  const std::string full = at(relative);
  // Missing parent folders are made first, so a fixture such as a/b/c.txt needs no separate setup.
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << content;
  return full;
}

std::string TempDir::read(const std::string& relative) const { return read_file(at(relative)); }

bool TempDir::exists(const std::string& relative) const {
  struct stat info {};
  // This uses lstat, so a dangling link still counts as existing.
  return lstat(at(relative).c_str(), &info) == 0;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A file that could not be opened yields no characters, so the answer is "".
  content << in.rdbuf();
  return content.str();
}

}  // namespace orvane::testing
