/*
 * Tests the vault path guards. resolve_vault_path works on text alone: it splits on '/' and '\',
 * drops "." and empty parts, and refuses empty, traversing, absolute and drive-relative paths.
 * guard_vault_path and ensure_inside_vault work on a real tree with links. They judge a target by
 * its nearest existing ancestor after following links, and that answer must not change whether the
 * vault is named directly, through a link, or with a trailing slash.
 */
#include "vault/paths/path_guard.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace orvane::vault {
namespace {

struct LexicalCase {
  const char* path;
  const char* error;   // nullptr: accepted
  const char* joined;  // relative part after "VAULT"
};

// Any ".." is refused, even one that would stay inside. A drive letter, a UNC prefix or a device
// prefix counts as absolute. A leading separator and "C:notes.md" are unsupported components. A
// colon in a later part, as in "a/C:b", is an ordinary name. "." resolves to the vault itself.
TEST(ResolveVaultPath, LexicalRules) {
  const LexicalCase cases[] = {
      {"a.md", nullptr, "/a.md"},
      {"notes/./a.md", nullptr, "/notes/a.md"},
      {"./a.md", nullptr, "/a.md"},
      {"notes\\a.md", nullptr, "/notes/a.md"},
      {"notes//a.md", nullptr, "/notes/a.md"},
      {"a/b/", nullptr, "/a/b"},
      {".", nullptr, ""},
      {"./.", nullptr, ""},
      {"", "empty path", nullptr},
      {"notes/../a.md", "path traversal blocked", nullptr},
      {"..", "path traversal blocked", nullptr},
      {"a\\..\\b", "path traversal blocked", nullptr},
      {"C:\\Windows\\win.ini", "absolute path not allowed", nullptr},
      {"C:/Windows/win.ini", "absolute path not allowed", nullptr},
      {"\\\\server\\share\\x", "absolute path not allowed", nullptr},
      {"\\\\?\\C:\\x", "absolute path not allowed", nullptr},
      {"\\Windows", "unsupported path component", nullptr},
      {"/Windows", "unsupported path component", nullptr},
      {"/etc/passwd", "unsupported path component", nullptr},
      {"C:notes.md", "unsupported path component", nullptr},
      {"/a/../b", "unsupported path component", nullptr},  // the first failing part decides
      {"a/C:b", nullptr, "/a/C:b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto resolved = resolve_vault_path("VAULT", c.path);
    if (c.error != nullptr) {
      ASSERT_FALSE(resolved.ok());
      EXPECT_EQ(resolved.message(), c.error);
    } else {
      ASSERT_TRUE(resolved.ok()) << resolved.message();
      EXPECT_EQ(*resolved, std::string("VAULT") + c.joined);
    }
  }
}

TEST(ResolveVaultPath, RefusesNulBytes) {
  // The explicit length of 12 keeps the NUL at index 1 and the "/../../etc" after it. A plain
  // literal would stop at the NUL, so that text would never reach the function.
  auto resolved = resolve_vault_path("/v", std::string_view("a\0/../../etc", 12));
  ASSERT_FALSE(resolved.ok());
  EXPECT_EQ(resolved.message(), kNulInPathText);
}

TEST(ResolveVaultPath, JoinsAfterATrailingSeparatorWithoutDoubling) {
  EXPECT_EQ(*resolve_vault_path("/vault/", "a.md"), "/vault/a.md");
}

class EnsureInsideVault : public ::testing::Test {
 protected:
  // The links set up one escape into a separate folder, one into Notes2 (a name that starts with
  // "Notes"), one that stays inside, one dangling link, and a second way to reach the vault
  // itself.
  void SetUp() override {
    vault = root.at("Notes");
    root.write("Notes/a.md", "a");
    root.write("Notes/sub/b.md", "b");
    root.write("Notes2/x.md", "outside");
    root.write("outside/secret.md", "secret");
    ASSERT_EQ(symlink(root.at("outside").c_str(), root.at("Notes/escape").c_str()), 0);
    ASSERT_EQ(symlink(root.at("Notes2").c_str(), root.at("Notes/sibling").c_str()), 0);
    ASSERT_EQ(symlink(root.at("Notes/sub").c_str(), root.at("Notes/inner").c_str()), 0);
    ASSERT_EQ(symlink(root.at("gone").c_str(), root.at("Notes/dangling").c_str()), 0);
    ASSERT_EQ(symlink(root.at("Notes").c_str(), root.at("vault-link").c_str()), 0);
  }

  std::string guard(const std::string& vault_text, const std::string& relative) {
    auto result = guard_vault_path(vault_text, relative);
    // Turns each result into "ok" or its message, so that every case is a single string
    // comparison.
    return result ? std::string("ok") : result.message();
  }

  testing::TempDir root;
  std::string vault;
};

// Missing parts below an existing folder inside the vault are allowed. A link counts by where it
// leads: "escape" and "sibling" lead outside Notes. "dangling" names a missing path directly under
// root, so its nearest existing ancestor lies outside the vault.
TEST_F(EnsureInsideVault, JudgesByTheNearestExistingAncestor) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.md", "ok"},
      {"sub/b.md", "ok"},
      {"new folder/a.md", "ok"},  // the vault itself is the nearest existing ancestor
      {"sub/new/deeper/c.md", "ok"},
      {".", "ok"},
      {"inner/b.md", "ok"},  // a link that stays inside
      {"escape/secret.md", "path escapes vault"},
      {"escape/new.md", "path escapes vault"},
      {"escape", "path escapes vault"},
      {"sibling/x.md", "path escapes vault"},  // Notes must not contain Notes2
      {"dangling", "path escapes vault"},
      {"dangling/new.md", "path escapes vault"},
  };
  for (const auto& [relative, expected] : cases) {
    SCOPED_TRACE(relative);
    EXPECT_EQ(guard(vault, relative), expected);
    // The vault reached through a link guards the same paths with the same results.
    EXPECT_EQ(guard(root.at("vault-link"), relative), expected);
    // A trailing slash on the vault must not change any result.
    EXPECT_EQ(guard(vault + "/", relative), expected);
  }
}

TEST_F(EnsureInsideVault, MissingVaultIsUnavailable) {
  // A vault that does not exist fails before any target is judged, and the message carries the
  // system error.
  EXPECT_EQ(guard(root.at("missing"), "a.md"),
            "vault unavailable: No such file or directory (os error 2)");
}

TEST_F(EnsureInsideVault, RelativeVaultWithNothingAboveEscapes) {
  // A target whose every ancestor is missing, up to the top, has nothing to judge it by.
  EXPECT_EQ(ensure_inside_vault(vault, "no-such-top/x").message(), kEscapesText);
}

}  // namespace
}  // namespace orvane::vault
