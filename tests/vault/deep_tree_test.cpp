// A vault 4,000 folders deep, its lower half past the system's path length limit: listed,
// searched, read and exported like any other, each folder opened from the one above it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "vault/export/zip_export.hpp"
#include "vault/export/zip_export_walk.hpp"
#include "vault/listing/listing.hpp"
#include "vault/notes/notes.hpp"
#include "vault/search/search.hpp"
#include "vault/search/search_text.hpp"

namespace orvane::vault {
namespace {

constexpr int kLevels = 4000;
constexpr int kNoteEvery = 50;  // 80 notes: more than a search answers

void write_file(int folder, const std::string& name, const std::string& text) {
  const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

// Takes a chain of folders down one level at a time, moving the next level up beside it, so
// neither the path length nor the number of open descriptors grows with the depth.
void remove_chain(const std::string& parent_path, const std::string& top) {
  const int parent = ::open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  std::string current = top;
  for (int step = 0;; ++step) {
    const int folder = ::openat(parent, current.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) break;
    std::string next;
    DIR* dir = ::fdopendir(::dup(folder));
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* entry = dir != nullptr ? ::readdir(dir) : nullptr) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") entries.emplace_back(name, entry->d_type == DT_DIR);
    }
    if (dir != nullptr) ::closedir(dir);
    for (const auto& [name, is_folder] : entries) {
      if (!is_folder) {
        ::unlinkat(folder, name.c_str(), 0);
      } else if (next.empty()) {
        next = "level-" + std::to_string(step);
        ::renameat(folder, name.c_str(), parent, next.c_str());
      }
    }
    ::close(folder);
    ::unlinkat(parent, current.c_str(), AT_REMOVEDIR);
    if (next.empty()) break;
    current = next;
  }
  ::close(parent);
}

class DeepTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::create_directory(dir.at("v")));
    int fd = ::open(vault().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string relative;
    for (int level = 1; level <= kLevels; ++level) {
      ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
      const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      ASSERT_GE(next, 0);
      fd = next;
      relative += "d/";
      if (level % kNoteEvery == 0) {
        const std::string name = "n" + std::to_string(level) + ".md";
        write_file(fd, name, "level " + std::to_string(level));
        expected.insert(relative + name);
      }
    }
    write_file(fd, "deepest.md", "an abyssal needle");
    deepest = relative + "deepest.md";
    expected.insert(deepest);
    ::close(fd);
    ASSERT_GT(deepest.size(), static_cast<std::size_t>(PATH_MAX));
  }
  void TearDown() override { remove_chain(vault(), "d"); }

  std::string vault() const { return dir.at("v"); }

  testing::TempDir dir;
  std::set<std::string> expected;
  std::string deepest;
};

TEST_F(DeepTree, ListsSearchesReadsAndExportsEveryLevel) {
  auto listing = list_vault(vault());
  ASSERT_TRUE(listing) << listing.message();
  std::set<std::string> listed;
  for (const auto& file : listing->files) listed.insert(file.path);
  EXPECT_TRUE(listed == expected) << listed.size() << " listed of " << expected.size();
  EXPECT_TRUE(listing->unreadable.empty());

  auto hits = search_vault(vault(), "ABYSSAL");
  ASSERT_TRUE(hits) << hits.message();
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_TRUE((*hits)[0].path == deepest);
  // A needle in 80 notes: the answer's 50 come from reading the files again in listing order,
  // each opened from the vault folder by its deep path.
  auto levels = search_vault(vault(), "level");
  ASSERT_TRUE(levels) << levels.message();
  ASSERT_EQ(levels->size(), kMaxSearchHits);
  std::vector<std::string> in_order;
  for (const auto& file : listing->files) {
    if (file.path != deepest && in_order.size() < kMaxSearchHits) in_order.push_back(file.path);
  }
  for (std::size_t i = 0; i < levels->size(); ++i) {
    EXPECT_TRUE((*levels)[i].path == in_order[i]) << "hit " << i << " out of listing order";
  }

  auto note = read_note(vault(), deepest);
  ASSERT_TRUE(note) << note.message();
  EXPECT_EQ(note->markdown, "an abyssal needle");

  std::set<std::string> exported;
  for (const auto& file : collect_export_files(vault())) exported.insert(file.entry_name);
  EXPECT_TRUE(exported == expected) << exported.size() << " exported of " << expected.size();
  auto archive = export_vault_zip(vault(), dir.at("cache"));
  ASSERT_TRUE(archive) << archive.message();
}

}  // namespace
}  // namespace orvane::vault
