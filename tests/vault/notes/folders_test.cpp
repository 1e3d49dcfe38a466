/*
 * Tests make_folder and list_subfolders against a temporary vault. The fixture's make creates
 * folders, and subfolders lists the vault root, failing the test on error. make_folder trims and
 * sanitises the name, accepts an existing folder, and reports refusals as text. list_subfolders
 * keeps visible UTF-8, backslash-free folders and links to folders at the root, sorted by full
 * Unicode lowercase.
 */
#include "vault/notes/folders.hpp"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "vault/as_nobody.hpp"

namespace orvane::vault {
namespace {

using Names = std::vector<std::string>;

class Folders : public ::testing::Test {
 protected:
  void make(const std::string& relative) { std::filesystem::create_directories(dir.at(relative)); }
  Names subfolders() {
    auto names = list_subfolders(dir.path());
    EXPECT_TRUE(names.ok()) << names.message();
    return names ? *names : Names{};
  }
  testing::TempDir dir;
};

// Trimming and replacing / and : with - turns " a/b:c " into a-b-c. A name of only dots becomes
// Untitled, and repeating an existing name answers the name again rather than failing.
TEST_F(Folders, MakeDirAnswersTheSanitisedNameAndToleratesAnExistingFolder) {
  EXPECT_EQ(*make_folder(dir.path(), "Projects"), "Projects");
  EXPECT_EQ(*make_folder(dir.path(), "Projects"), "Projects");
  EXPECT_EQ(*make_folder(dir.path(), " a/b:c "), "a-b-c");
  EXPECT_EQ(*make_folder(dir.path(), "..."), "Untitled");
  EXPECT_TRUE(std::filesystem::is_directory(dir.at("Projects")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.at("a-b-c")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.at("Untitled")));
}

TEST_F(Folders, MakeDirRefusals) {
  dir.write("taken", "a file");
  // taken already exists as a file, so mkdir fails with errno 17; a name of only dots and spaces
  // is refused as traversal.
  const std::pair<std::string, std::string> cases[] = {
      {"", "empty folder name"},
      {" \xE3\x80\x80 ", "empty folder name"},
      {"taken", "mkdir failed: File exists (os error 17)"},
      {". .. .", "path traversal blocked"},
  };
  for (const auto& [name, message] : cases) {
    EXPECT_EQ(make_folder(dir.path(), name).message(), message) << name;
  }
  EXPECT_EQ(make_folder(dir.at("missing"), "x").message(),
            "vault unavailable: No such file or directory (os error 2)");
  EXPECT_FALSE(dir.exists("missing"));
}

// A missing vault or a plain file gives an empty list, not an error.
TEST_F(Folders, SubdirsOfAMissingVaultIsEmpty) {
  auto names = list_subfolders(dir.at("missing"));
  ASSERT_TRUE(names.ok());
  EXPECT_TRUE(names->empty());
  dir.write("file.md", "");
  EXPECT_TRUE(list_subfolders(dir.at("file.md"))->empty());
}

TEST_F(Folders, SubdirsKeepsVisibleFoldersOfTheRootOnly) {
  for (const char* name : {"b", "A", ".git", "c", "c/deeper", "real"}) make(name);
  dir.write("d.md", "");
  testing::TempDir outside;
  ASSERT_EQ(symlink(outside.path().c_str(), dir.at("linked").c_str()), 0);
  ASSERT_EQ(symlink("gone", dir.at("dangling").c_str()), 0);
  ASSERT_EQ(symlink("d.md", dir.at("file-link").c_str()), 0);
  make("bad\xFFname");
  make("back\\slash");
  // Links count only when they reach a folder, and the deeper c/deeper, .git, the non-UTF-8 name
  // and the backslash name stay out.
  EXPECT_EQ(subfolders(), (Names{"A", "b", "c", "linked", "real"}));
}

TEST_F(Folders, SubdirsSortsByFullUnicodeLowercase) {
  // U+0130 lowercases fully to "i" and a combining dot, so it sorts after plain "i"; É
  // lowercases to é, which sorts after z as UTF-8 bytes.
  for (const char* name : {"j", "\xC4\xB0", "i", "h", "\xC3\x89t\xC3\xA9", "zeta", "B", "a"}) {
    make(name);
  }
  EXPECT_EQ(subfolders(),
            (Names{"a", "B", "h", "i", "\xC4\xB0", "j", "zeta", "\xC3\x89t\xC3\xA9"}));
  EXPECT_EQ(lowercase_sort_key("\xC4\xB0"), "i\xCC\x87");
  EXPECT_EQ(lowercase_sort_key("\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCF\x82");  // final sigma
}

// All four names share the lowercase key "note", so the expected order is the raw readdir order
// with dot names removed.
TEST_F(Folders, SubdirsKeepsListingOrderForEqualLowercaseForms) {
  for (const char* name : {"note", "NOTE", "Note", "nOTE"}) make(name);
  Names listed;
  DIR* folder = opendir(dir.path().c_str());
  ASSERT_NE(folder, nullptr);
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') listed.emplace_back(entry->d_name);
  }
  closedir(folder);
  EXPECT_EQ(subfolders(), listed);
}

TEST_F(Folders, SubdirsReportsAFolderItCannotList) {
  if (!testing::can_drop_privileges()) GTEST_SKIP() << "needs root to drop privileges";
  make("a");
  // Mode 0311 keeps search but removes read, so the unprivileged user can enter the folder but not
  // list it.
  ASSERT_EQ(chmod(dir.path().c_str(), 0311), 0);
  const std::string answer = testing::run_as_nobody([&] {
    auto names = list_subfolders(dir.path());
    return names ? "listed" : names.message();
  });
  EXPECT_EQ(answer, "read dir failed: Permission denied (os error 13)");
}

}  // namespace
}  // namespace orvane::vault
