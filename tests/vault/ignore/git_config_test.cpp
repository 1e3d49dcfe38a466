/*
 * Tests the git config reading used to find the global excludes file. parse_git_config yields
 * name/value entries, and the last core.excludesfile among them is compared with git config --get
 * on the same text, run under a private GitHome. global_excludes_file is checked for choosing
 * between a config_global file, ~/.gitconfig, the XDG config, includes and the default ignore
 * places. expand_git_path is checked for tilde expansion.
 */
#include "vault/ignore/git_config.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"
#include "vault/ignore/git_oracle.hpp"

namespace orvane::vault::ignore {
namespace {

// Keeps the last valued entry, as git config --get does for a repeated key. The name is compared
// in lower case, so "[Core] ExcludesFile" only passes if the parser folds case. A bare key without
// "=" has no value and is skipped.
std::optional<std::string> last_excludes_setting(std::string_view text) {
  std::optional<std::string> value;
  for (auto& entry : parse_git_config(text)) {
    if (entry.name == "core.excludesfile" && entry.value) value = entry.value;
  }
  return value;
}

TEST(GitConfig, ValuesAgreeWithGitConfig) {
  if (!testing::git_available()) GTEST_SKIP() << "git is not installed";
  const char* texts[] = {
      "[core]\n\texcludesFile = ~/x\n",
      "[Core]\n\tExcludesFile=/a/b\n",
      "[core] excludesfile = inline\n",
      "[core]\nexcludesfile = \"quoted # not a comment\" ; comment\n",
      "[core]\nexcludesfile = a  b\t c   \n",
      "[core]\nexcludesfile = first\nexcludesfile = second\n",
      "[core \"sub\"]\nexcludesfile = no\n[core]\nexcludesfile = yes\n",
      "[core.sub]\nexcludesfile = no\n",
      "[core]\nexcludesfile = line\\\ncontinued\n",
      "[core]\nexcludesfile = esc\\t\\\"q\\\"\\\\\n",
      "\xEF\xBB\xBF[core]\r\nexcludesfile = crlf\r\n",
      "# top\n; also\n[user]\nname = x\n[core]\n  excludesfile = \"  spaced  \"\n",
      "[core]\nexcludesfile =\n",
      "[core]\nexcludesfile = a ; c\n[other]\nexcludesfile = b\n",
      "[core]\nexcludesfile = no-final-line-feed",
      "[core]\nbare\nexcludesfile = after-a-bare-key\n",
  };
  testing::TempDir dir;
  testing::GitHome home(dir.at("home"));
  const std::string file = dir.at("config");
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // The text is written as raw bytes so the byte order mark and the CRLF endings reach git
    // unchanged.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    const auto git = home.git(dir.path(), {"config", "--file", file, "--get", "core.excludesfile"});
    // Exit 1 means the key is absent. Any other status means git rejected the text as malformed,
    // which this table must not contain.
    ASSERT_TRUE(git.status == 0 || git.status == 1) << "git rejected the file";
    std::optional<std::string> expected;
    // git prints the value and one line feed, so an empty setting prints just "\n" and is expected
    // as "".
    if (git.status == 0) expected = git.out.substr(0, git.out.size() - 1);  // its line feed
    EXPECT_EQ(last_excludes_setting(text), expected);
  }
}

// Parsing stops at a malformed line, such as an unclosed section header or an unterminated quote,
// and earlier values survive. The invalid escape \q on the only value line leaves no value at all.
TEST(GitConfig, AMalformedLineEndsTheFileAndKeepsWhatCameBefore) {
  EXPECT_EQ(last_excludes_setting("[core]\nexcludesfile = ok\n[bad\nexcludesfile = after\n"), "ok");
  EXPECT_EQ(last_excludes_setting("[core]\nexcludesfile = ok\nexcludesfile = \"open\n"), "ok");
  EXPECT_EQ(last_excludes_setting("[core]\nexcludesfile = bad\\q\n"), std::nullopt);
}

class GlobalExcludesFile : public ::testing::Test {
 protected:
  void write(const std::string& relative, const std::string& text) { dir_.write(relative, text); }
  // Points home and, unless with_xdg is false, xdg_config_home into the temp folder; nothing
  // exists there until a test writes it.
  GitUserFiles user(bool with_xdg = true) const {
    GitUserFiles files;
    files.home = dir_.at("home");
    if (with_xdg) files.xdg_config_home = dir_.at("xdg");
    return files;
  }
  testing::TempDir dir_;
};

// With no config files the default is <xdg>/git/ignore. When xdg is unset or empty it is
// <home>/.config/git/ignore. With neither place known there is no file.
TEST_F(GlobalExcludesFile, DefaultPlacesFollowTheEnvironment) {
  EXPECT_EQ(global_excludes_file(user()), dir_.at("xdg") + "/git/ignore");
  EXPECT_EQ(global_excludes_file(user(false)), dir_.at("home") + "/.config/git/ignore");
  GitUserFiles empty_xdg = user();
  empty_xdg.xdg_config_home = "";
  EXPECT_EQ(global_excludes_file(empty_xdg), dir_.at("home") + "/.config/git/ignore");
  EXPECT_EQ(global_excludes_file(GitUserFiles{}), std::nullopt);
}

// Both files are read with the home file last, so its value wins, and its "~/" expands to the home
// folder.
TEST_F(GlobalExcludesFile, HomeConfigWinsOverTheXdgConfig) {
  write("xdg/git/config", "[core]\nexcludesFile = /from/xdg\n");
  EXPECT_EQ(global_excludes_file(user()), "/from/xdg");
  write("home/.gitconfig", "[core]\nexcludesFile = ~/from-home\n");
  EXPECT_EQ(global_excludes_file(user()), dir_.at("home") + "/from-home");
}

// The config_global file replaces both default files. It sets no excludesFile, so the result falls
// back to the XDG default even though home/.gitconfig sets one.
TEST_F(GlobalExcludesFile, GitConfigGlobalReplacesBothFiles) {
  write("home/.gitconfig", "[core]\nexcludesFile = /from/home\n");
  write("elsewhere", "[user]\nname = x\n");
  GitUserFiles files = user();
  files.config_global = dir_.at("elsewhere");
  EXPECT_EQ(global_excludes_file(files), dir_.at("xdg") + "/git/ignore");
}

TEST_F(GlobalExcludesFile, IncludesAreFollowedRelativeToTheIncludingFile) {
  write("home/.gitconfig", "[include]\n\tpath = conf/extra\n[user]\nname = x\n");
  write("home/conf/extra", "[core]\nexcludesFile = /included\n");
  EXPECT_EQ(global_excludes_file(user()), "/included");
  // A later value in the including file wins over the included one.
  write("home/.gitconfig", "[include]\npath = conf/extra\n[core]\nexcludesFile = /later\n");
  EXPECT_EQ(global_excludes_file(user()), "/later");
  // An include of itself stops at git's depth limit instead of looping.
  write("home/.gitconfig", "[include]\npath = ~/.gitconfig\n");
  EXPECT_EQ(global_excludes_file(user()), dir_.at("xdg") + "/git/ignore");
}

// An empty value disables the global file altogether rather than falling back to a default place.
TEST_F(GlobalExcludesFile, AnEmptySettingMeansNoFile) {
  write("home/.gitconfig", "[core]\nexcludesFile =\n");
  EXPECT_EQ(global_excludes_file(user()), std::nullopt);
}

// Only a leading "~" expands. "~name" uses that account's home, an unknown account gives nullopt,
// and so does "~" when no home is known.
TEST(GitConfig, PathExpansion) {
  GitUserFiles files;
  files.home = "/home/me";
  EXPECT_EQ(expand_git_path("~/x", files), "/home/me/x");
  EXPECT_EQ(expand_git_path("~", files), "/home/me");
  EXPECT_EQ(expand_git_path("/abs/~", files), "/abs/~");
  EXPECT_EQ(expand_git_path("rel", files), "rel");
  EXPECT_EQ(expand_git_path("~root/x", files), "/root/x");
  EXPECT_EQ(expand_git_path("~no-such-user-here/x", files), std::nullopt);
  EXPECT_EQ(expand_git_path("~/x", GitUserFiles{}), std::nullopt);
}

}  // namespace
}  // namespace orvane::vault::ignore
