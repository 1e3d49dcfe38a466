// Which parts of the vault a batch makes the snapshot look at again.
#include "watcher/changed_parts.hpp"

#include <gtest/gtest.h>

namespace orvane::watcher {
namespace {

using os::FsError;
using os::FsEvent;
using os::FsEventKind;

// A path maps to itself, to nothing when it lies under a name the listing never shows, or to the
// folder holding an ignore file or repository marker. An empty part means the vault folder, which
// other tests show calls for the whole vault.
TEST(ChangedParts, ThePartOfOnePath) {
  struct Case {
    const char* relative;
    std::optional<std::string> part;
  };
  // The .git rules hinge on the path: notes/.git and its info, info/exclude and commondir map to
  // notes, while top-level .git paths and notes/.jj/repo/store map to nothing.
  const Case cases[] = {
      {"a.md", "a.md"},
      {"notes/deep/a.md", "notes/deep/a.md"},
      {"notes", "notes"},
      {"", ""},
      // Names the listing walk never shows change nothing below them.
      {"a.md.ntmp", std::nullopt},
      {".hidden/a.md", std::nullopt},
      {"notes/.orvane4/root.json", std::nullopt},
      {"node_modules/x/a.md", std::nullopt},
      {"back\\slash/a.md", std::nullopt},
      {"\xff/a.md", std::nullopt},
      {".git/objects/12/3456", std::nullopt},
      {".git/HEAD", std::nullopt},
      // Ignore files and repository markers change what is ignored below their folder.
      {".gitignore", ""},
      {"notes/.gitignore", "notes"},
      {"notes/deep/.ignore", "notes/deep"},
      {"notes/.git", "notes"},
      {"notes/.jj", "notes"},
      {"notes/.git/info", "notes"},
      {"notes/.git/info/exclude", "notes"},
      {"notes/.git/commondir", "notes"},
      {"notes/.gitignore/inside.md", std::nullopt},
      {"notes/.jj/repo/store", std::nullopt},
      // A hidden folder's own ignore files are never read.
      {".hidden/.gitignore", std::nullopt},
      {"node_modules/.gitignore", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(changed_part_of(c.relative), c.part) << c.relative;
  }
}

// The duplicated z.md counts once. a/b.md and a/.gitignore fall under the named folder "a", but "a
// b/c.md" stays separate because containment is by whole components. The .ntmp and outside paths
// are dropped, and the result is sorted.
TEST(ChangedParts, ABatchNamesEachPartOnceAndNoneInsideAnother) {
  const auto changed = changed_parts(
      "/v", {FsEvent{FsEventKind::created, {"/v/a/b.md"}},
             FsEvent{FsEventKind::renamed, {"/v/a.md.ntmp", "/v/a b/c.md"}},
             FsEvent{FsEventKind::modified, {"/v/a"}},
             FsEvent{FsEventKind::modified, {"/v/z.md", "/v/z.md", "/elsewhere/q.md"}},
             FsEvent{FsEventKind::modified, {"/v/a/.gitignore"}}});
  EXPECT_FALSE(changed.whole);
  EXPECT_EQ(changed.parts, (std::vector<std::string>{"a", "a b/c.md", "z.md"}));
}

// An error drops any parts already gathered. The vault folder and a top-level .ignore both map to
// the empty part and so call for the whole vault, but .git/index maps to nothing and does not.
TEST(ChangedParts, AnErrorOrTheVaultFolderItselfCallsForTheWhole) {
  auto error = changed_parts(
      "/v", {FsEvent{FsEventKind::created, {"/v/a.md"}}, FsError{os::kQueueOverflowText}});
  EXPECT_TRUE(error.whole);
  EXPECT_TRUE(error.parts.empty());
  EXPECT_TRUE(changed_parts("/v", {FsEvent{FsEventKind::removed, {"/v"}}}).whole);
  EXPECT_TRUE(changed_parts("/v", {FsEvent{FsEventKind::modified, {"/v/.ignore"}}}).whole);
  EXPECT_FALSE(changed_parts("/v", {FsEvent{FsEventKind::modified, {"/v/.git/index"}}}).whole);
}

}  // namespace
}  // namespace orvane::watcher
