// A fresh folder per test, removed afterwards; plus small file helpers for fixtures.
#pragma once

#include <string>

namespace orvane::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string at(const std::string& relative) const;
  // Writes a file (and its folders) below the folder; answers its full path.
  std::string write(const std::string& relative, const std::string& content) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;

 private:
  std::string path_;
};

// Reads a whole file, or "" when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace orvane::testing
