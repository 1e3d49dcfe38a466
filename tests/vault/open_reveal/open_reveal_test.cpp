/*
 * Tests opening and revealing vault files with a RecordingLauncher that notes each request and
 * starts nothing. file_extension and is_risky_extension judge a file by its name, and
 * starts_like_program judges it by its first bytes and execute bits. open_vault_file combines
 * these checks to choose "open" or "show" for the canonical target, and reveal_vault_folder shows
 * the vault selected, opening its parent folder if that fails. The command layer is reached
 * through FakeApp, with the launcher installed as the shared FileLauncher. Every refusal must
 * leave the launch list unchanged.
 */
#include "vault/open_reveal/open_reveal.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "lib/commands/open_reveal_commands.hpp"
#include "support/call_helpers.hpp"
#include "support/temp_dir.hpp"

namespace orvane::vault {
namespace {

// Records what would have been started; starts nothing.
class RecordingLauncher : public FileLauncher {
 public:
  // One recorded request. The defaulted == lets a test compare whole lists of launches in one
  // EXPECT_EQ.
  struct Launch {
    std::string how;  // "open" or "show"
    std::string path;
    bool operator==(const Launch&) const = default;
  };

  Result<void> open(const std::string& path) override { return record("open", path, fail_open); }
  Result<void> show_selected(const std::string& path) override {
    return record("show", path, fail_show);
  }
  std::vector<Launch> launches() const {
    std::lock_guard lock(mutex);
    return recorded;
  }

  bool fail_open = false;
  bool fail_show = false;

 private:
  // The request is recorded before the failure is decided, so a refused launch still appears in
  // launches(). The failure text is built from kOpenFailedLead; ALaunchFailureIsTheAnswer shows
  // that this gives "open failed: open refused".
  Result<void> record(const char* how, const std::string& path, bool failing) {
    std::lock_guard lock(mutex);
    recorded.push_back({how, path});
    if (failing) return fail_with(kOpenFailedLead, std::string(how) + " refused");
    return {};
  }
  mutable std::mutex mutex;
  std::vector<Launch> recorded;
};

using Launches = std::vector<RecordingLauncher::Launch>;

// Resolves links, "." and ".." the way the code under test must, so expected paths compare equal.
// On failure it yields a marker text that no real path equals, which makes the mismatch show up in
// the assertion output.
std::string canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : "<unresolved " + path + ">";
}

// A name made only of a leading dot has no extension (".bat", ".bashrc"), but "..bat" does. A dot
// in a folder name does not count. "trailing." gives a present but empty extension, the case of
// the letters is kept, and invalid UTF-8 gives none.
TEST(FileExtension, IsTheTextAfterTheLastDotOfTheName) {
  struct Case {
    const char* path;
    const char* extension;  // nullptr: none
  };
  const Case cases[] = {
      {"a.md", "md"},
      {"b.tar.gz", "gz"},
      {"x.exe.txt", "txt"},
      {".bat", nullptr},
      {"..bat", "bat"},
      {".bashrc", nullptr},
      {"exe", nullptr},
      {"dir.d/file", nullptr},
      {"dir/.hidden", nullptr},
      {"trailing.", ""},
      {"/v/Tools/Setup.EXE", "EXE"},
      {"bad.\xFF\xFE", nullptr},
  };
  for (const auto& c : cases) {
    const auto extension = file_extension(c.path);
    if (c.extension == nullptr) {
      EXPECT_FALSE(extension.has_value()) << c.path;
    } else {
      EXPECT_EQ(extension, std::optional<std::string_view>(c.extension)) << c.path;
    }
  }
}

// Matching is on the whole extension after ASCII lower-casing, so "Sh" matches but "exe1", "shh"
// and "bash " do not. The last harmless case starts with non-ASCII bytes, which are not lowered
// and so never match.
TEST(RiskyExtensions, MatchWholeAfterAsciiLowerCasing) {
  for (const char* risky : {"sh", "EXE", "Sh", "bat", "applescript", "AppImage", "desktop", "run",
                            "jar", "ps1", "scptd", "workflow", "deb", "rpm", "Command"}) {
    EXPECT_TRUE(is_risky_extension(risky)) << risky;
  }
  for (const char* harmless :
       {"md", "txt", "", "ex", "exe1", "bash ", "shh", "pdf", "html", "\xC3\x89XE"}) {
    EXPECT_FALSE(is_risky_extension(harmless)) << harmless;
  }
}

class OpenReveal : public ::testing::Test {
 protected:
  // Writes a file with the given mode.
  std::string make(const std::string& relative, const std::string& content, mode_t mode) {
    const std::string path = dir.write(relative, content);
    // Writing alone does not set the requested mode; the execute bits these tests depend on come
    // from this chmod.
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }
  testing::TempDir dir;
  RecordingLauncher launcher;
};

// A file counts as a program only when it has an execute bit and starts with a known header. Group
// execute alone (0610) counts. A shebang without an execute bit does not, and neither does
// executable plain text. A single "#" is too short to hold "#!". An empty file, a missing path and
// a folder all answer false.
TEST_F(OpenReveal, ProgramsAreKnownByTheirFirstBytesOnlyWithAnExecuteBit) {
  struct Case {
    const char* name;
    std::string content;
    mode_t mode;
    bool program;
  };
  const Case cases[] = {
      {"script", "#!/bin/sh\necho hi\n", 0755, true},
      {"elf",
       std::string("\x7f"
                   "ELF\x02\x01\x01",
                   7),
       0700, true},
      {"group-exec", "#!/usr/bin/env python3\n", 0610, true},
      {"not-exec-script", "#!/bin/sh\n", 0644, false},
      {"exec-text", "just words\n", 0755, false},
      {"exec-short", "#", 0755, false},
      {"exec-empty", "", 0755, false},
  };
  for (const auto& c : cases) {
    const auto path = make(c.name, c.content, c.mode);
    EXPECT_EQ(starts_like_program(path), c.program) << c.name;
  }
  EXPECT_FALSE(starts_like_program(dir.at("missing")));
  EXPECT_FALSE(starts_like_program(dir.path())) << "a folder is no program";
}

// A file is revealed when its extension is risky or when it starts like a program. "notes.txt"
// carries a shebang and 0755, so it is shown even though its extension is harmless. "exe", ".bat"
// and "x.exe.txt" have no risky extension and are opened. The folder "tools" is opened too.
TEST_F(OpenReveal, OpensOrRevealsByTheRiskRule) {
  dir.write("a.md", "note");
  dir.write("tools/Setup.EXE", "MZ");
  dir.write("run.Sh", "echo");
  dir.write("x.applescript", "");
  dir.write("exe", "no extension");
  dir.write(".bat", "a leading dot only");
  dir.write("..bat", "an extension after all");
  dir.write("x.exe.txt", "text");
  dir.write("pkg.deb", "");
  make("launch-me", "#!/bin/sh\n", 0755);
  make("notes.txt", "#!/bin/sh\n", 0755);  // a harmless extension does not excuse a program
  struct Case {
    const char* path;
    bool revealed;
  };
  const Case cases[] = {
      {"a.md", false},   {"tools/Setup.EXE", true}, {"run.Sh", true},    {"x.applescript", true},
      {"exe", false},    {".bat", false},           {"..bat", true},     {"x.exe.txt", false},
      {"pkg.deb", true}, {"launch-me", true},       {"notes.txt", true}, {"tools", false},
  };
  for (const auto& c : cases) {
    // A fresh launcher for each case, so each path must produce exactly one launch.
    RecordingLauncher fresh;
    auto opened = open_vault_file(dir.path(), c.path, fresh);
    ASSERT_TRUE(opened.ok()) << c.path << ": " << opened.message();
    EXPECT_EQ(fresh.launches(),
              (Launches{{c.revealed ? "show" : "open", canonical(dir.at(c.path))}}))
        << c.path;
  }
}

TEST_F(OpenReveal, OpenFollowsLinksToTheFileTheyName) {
  dir.write("real/target.sh", "echo");
  // The link's own name ends in .md, but the target's extension decides, and the target's
  // canonical path is the one shown.
  ASSERT_EQ(::symlink("real/target.sh", dir.at("innocent.md").c_str()), 0);
  ASSERT_TRUE(open_vault_file(dir.path(), "innocent.md", launcher).ok());
  EXPECT_EQ(launcher.launches(), (Launches{{"show", canonical(dir.at("real/target.sh"))}}));
}

TEST_F(OpenReveal, OpenRefusalsStartNothing) {
  struct Case {
    const char* path;
    const char* message;
  };
  // Each refusal has its exact message; a missing file carries the system error text and number.
  const Case cases[] = {
      {"../outside.md", "path traversal blocked"},
      {"", "empty path"},
      {"missing.md", "file unavailable: No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    auto opened = open_vault_file(dir.path(), c.path, launcher);
    ASSERT_FALSE(opened.ok()) << c.path;
    EXPECT_EQ(opened.message(), c.message) << c.path;
  }
  EXPECT_TRUE(launcher.launches().empty());
}

TEST_F(OpenReveal, ALaunchFailureIsTheAnswer) {
  dir.write("a.md", "x");
  launcher.fail_open = true;
  auto opened = open_vault_file(dir.path(), "a.md", launcher);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.message(), "open failed: open refused");
}

TEST_F(OpenReveal, RevealShowsTheVaultSelected) {
  // The trailing "/." still resolves to the vault itself.
  ASSERT_TRUE(reveal_vault_folder(dir.path() + "/.", launcher).ok());
  EXPECT_EQ(launcher.launches(), (Launches{{"show", canonical(dir.path())}}));
}

// When show fails, the folder holding the vault is opened: for a vault at /t/v, the launches are
// show /t/v and then open /t. If both fail, the open failure is the answer.
TEST_F(OpenReveal, WithoutAFileManagerTheHoldingFolderOpens) {
  launcher.fail_show = true;
  ASSERT_TRUE(reveal_vault_folder(dir.path(), launcher).ok());
  const std::string vault = canonical(dir.path());
  EXPECT_EQ(launcher.launches(),
            (Launches{{"show", vault}, {"open", vault.substr(0, vault.find_last_of('/'))}}));

  RecordingLauncher nothing_works;
  nothing_works.fail_show = nothing_works.fail_open = true;
  auto revealed = reveal_vault_folder(dir.path(), nothing_works);
  ASSERT_FALSE(revealed.ok());
  EXPECT_EQ(revealed.message(), "open failed: open refused");
}

TEST_F(OpenReveal, RevealRefusals) {
  dir.write("file.md", "x");
  struct Case {
    std::string vault;
    const char* message;
  };
  // A file is refused as "not a folder". A missing path and an empty path both fail with the same
  // no-such-file message.
  const Case cases[] = {
      {dir.at("file.md"), "not a folder"},
      {dir.at("missing"), "folder unavailable: No such file or directory (os error 2)"},
      {"", "folder unavailable: No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    auto revealed = reveal_vault_folder(c.vault, launcher);
    ASSERT_FALSE(revealed.ok()) << c.vault;
    EXPECT_EQ(revealed.message(), c.message) << c.vault;
  }
  EXPECT_TRUE(launcher.launches().empty());
}

// Both commands reply JSON null on success. A traversal attempt or a missing required key is
// answered with an error, and the launch count still being 2 afterwards proves that those refusals
// started nothing.
TEST(OpenRevealCommands, AnswerNullAndUseTheInstalledLauncher) {
  testing::TempDir dir;
  dir.write("a.md", "x");
  fake::FakeApp app;
  auto launcher = std::make_shared<RecordingLauncher>();
  app.manage<FileLauncher>(launcher);

  const auto open_args =
      boost::json::serialize(boost::json::object{{"vault", dir.path()}, {"path", "a.md"}});
  EXPECT_EQ(testing::text_of(testing::call(app, "vault_open", open_args).reply), "null");
  const auto reveal_args = boost::json::serialize(boost::json::object{{"vault", dir.path()}});
  EXPECT_EQ(testing::text_of(testing::call(app, "vault_reveal", reveal_args).reply), "null");
  EXPECT_EQ(launcher->launches(),
            (Launches{{"open", canonical(dir.at("a.md"))}, {"show", canonical(dir.path())}}));

  const auto outside =
      boost::json::serialize(boost::json::object{{"vault", dir.path()}, {"path", "../x.md"}});
  EXPECT_EQ(testing::error_of(testing::call(app, "vault_open", outside).reply),
            "path traversal blocked");
  EXPECT_EQ(testing::error_of(
                testing::call(app, "vault_open",
                              boost::json::serialize(boost::json::object{{"vault", dir.path()}}))
                    .reply),
            "invalid args `path` for command `vault_open`: command vault_open missing required "
            "key path");
  EXPECT_EQ(testing::error_of(testing::call(app, "vault_reveal", "{}").reply),
            "invalid args `vault` for command `vault_reveal`: command vault_reveal missing "
            "required key vault");
  EXPECT_EQ(launcher->launches().size(), 2u) << "a refused call must start nothing";
}

}  // namespace
}  // namespace orvane::vault
