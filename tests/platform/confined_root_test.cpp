/*
 * Tests ConfinedRoot, which opens paths relative to a vault folder and refuses any that would
 * resolve outside it. Each parametrized test runs once per Resolver, and both must give the same
 * results and errno values. SetUp builds a vault beside an outside folder, fills it with relative,
 * absolute, dangling, looping and escaping links, and then opens the root. The tests cover plain
 * opens, link-free opens, parent lookup, creation of files and folders, paths longer than
 * PATH_MAX, and a root opened through an alias link.
 */
#include "platform/os/confined_root.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace orvane::os {
namespace {

namespace fs = std::filesystem;

// Reads until end of file or an error, returning whatever arrived before either.
std::string read_all(int fd) {
  std::string text;
  char buffer[256];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// A vault beside an outside folder, with links of every kind the lookups must judge.
class ConfinedRootTest : public ::testing::TestWithParam<Resolver> {
 protected:
  void SetUp() override {
    dir.write("vault/notes/a.md", "A");
    dir.write("outside/secret.md", "SECRET");
    // Absolute links use the canonical path so their targets match the folder the root resolves
    // to, even if the temporary folder sits behind a link.
    const std::string vault_real = fs::canonical(vault()).string();
    link("notes", "vault/inside");
    link(vault_real + "/notes", "vault/absolute_inside");
    link("../outside", "vault/escape");
    link(fs::canonical(dir.at("outside")).string(), "vault/absolute_escape");
    link("missing.md", "vault/dangling");
    link("loop_b", "vault/loop_a");
    link("loop_a", "vault/loop_b");
    link("..", "vault/notes/up");
    link("../..", "vault/notes/up_twice");
    // An absolute link leading out of the vault; lookups through it must be refused like any other
    // escape.
    link("/proc/self/root", "vault/proc");
    link("a.md", "vault/notes/file_link");
    // The root is opened only after every link exists; a failed open stops the test before root is
    // used.
    auto opened = ConfinedRoot::open(vault(), GetParam());
    ASSERT_TRUE(opened) << opened.message();
    root.emplace(std::move(*opened));
  }

  void link(const std::string& target, const std::string& at) {
    fs::create_symlink(target, dir.at(at));
  }

  std::string vault() const { return dir.at("vault"); }

  testing::TempDir dir;
  // Empty until SetUp succeeds; tests dereference it only after that.
  std::optional<ConfinedRoot> root;
};

struct LookupCase {
  const char* relative;
  const char* content;  // expected text, or nullptr when the lookup must fail
  int error;            // expected errno when it fails
};

TEST_P(ConfinedRootTest, OpenFollowsLinksOnlyWhileTheyStayInside) {
  // Links are followed while each step stays inside: one level up from notes reaches the vault
  // root and is allowed, but two levels up or ".." past the root gives EXDEV, a dangling link
  // ENOENT, the mutual loop ELOOP, and a file used as a folder ENOTDIR.
  const LookupCase cases[] = {
      {"notes/a.md", "A", 0},
      {"inside/a.md", "A", 0},
      {"absolute_inside/a.md", "A", 0},
      {"notes/up/notes/a.md", "A", 0},
      {"notes/file_link", "A", 0},
      {"notes/./a.md", "A", 0},
      {"escape/secret.md", nullptr, EXDEV},
      {"absolute_escape/secret.md", nullptr, EXDEV},
      {"notes/up_twice/outside/secret.md", nullptr, EXDEV},
      {"notes/../../outside/secret.md", nullptr, EXDEV},
      {"proc/etc/hostname", nullptr, EXDEV},
      {"dangling", nullptr, ENOENT},
      {"loop_a", nullptr, ELOOP},
      {"notes/missing.md", nullptr, ENOENT},
      {"notes/a.md/x", nullptr, ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    Opened opened = root->open(c.relative, O_RDONLY);
    if (c.content == nullptr) {
      EXPECT_FALSE(opened.ok());
      EXPECT_EQ(opened.error, c.error);
      continue;
    }
    ASSERT_TRUE(opened.ok()) << opened.error;
    EXPECT_EQ(read_all(opened.fd.get()), c.content);
  }
}

TEST_P(ConfinedRootTest, OpenWithoutLinksRefusesEveryLink) {
  // Only the link-free path succeeds; each case below crosses a link, relative or absolute.
  EXPECT_TRUE(root->open_no_links("notes/a.md", O_RDONLY).ok());
  for (const char* relative : {"inside/a.md", "notes/file_link", "escape/secret.md"}) {
    SCOPED_TRACE(relative);
    Opened opened = root->open_no_links(relative, O_RDONLY);
    EXPECT_FALSE(opened.ok());
    // The kernel reports a refused absolute link as an escape; either way nothing opens.
    EXPECT_TRUE(opened.error == ELOOP || opened.error == EXDEV) << opened.error;
  }
}

TEST_P(ConfinedRootTest, TheRootItselfAndItsRealPath) {
  // An empty relative path opens the root folder itself.
  Opened opened = root->open("", O_RDONLY | O_DIRECTORY);
  ASSERT_TRUE(opened.ok());
  // descriptor_path gives the real path of an open descriptor, which must equal both the canonical
  // vault path and real_path().
  auto path = descriptor_path(opened.fd.get());
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, fs::canonical(vault()).string());
  EXPECT_EQ(root->real_path(), *path);
}

TEST_P(ConfinedRootTest, ParentsAreOpenedBeneathTheRoot) {
  // Links in the folder part are followed, so "inside/new.md" yields the notes folder plus the
  // bare last name, which need not exist yet.
  OpenedParent parent = root->open_parent("inside/new.md", O_PATH);
  ASSERT_TRUE(parent.ok());
  EXPECT_EQ(parent.name, "new.md");
  auto path = descriptor_path(parent.folder.get());
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, fs::canonical(dir.at("vault/notes")).string());

  EXPECT_EQ(root->open_parent("escape/new.md", O_PATH).error, EXDEV);
  // An empty path has no last component and gives EINVAL, while a top-level name gets the root as
  // its parent.
  EXPECT_EQ(root->open_parent("", O_PATH).error, EINVAL);
  EXPECT_EQ(root->open_parent("top.md", O_PATH).name, "top.md");
}

TEST_P(ConfinedRootTest, CreatingNeverLeavesTheRootNorFollowsALinkAtTheName) {
  // O_CREAT|O_EXCL on a dangling link is refused rather than creating its target.
  Opened through_link = root->open("dangling", O_WRONLY | O_CREAT | O_EXCL, 0644);
  // The dangling link already occupies the name, so exclusive creation fails with EEXIST and no
  // file appears at the link's target.
  EXPECT_EQ(through_link.error, EEXIST);
  EXPECT_FALSE(dir.exists("vault/missing.md"));

  EXPECT_EQ(root->open("escape/new.md", O_WRONLY | O_CREAT, 0644).error, EXDEV);
  EXPECT_FALSE(dir.exists("outside/new.md"));

  // Every missing level is created and the last one opened; an existing folder, even reached
  // through a link, succeeds, a file in the way gives EEXIST, and an escape gives EXDEV with
  // nothing made outside.
  Opened made = root->make_folders("fresh/deeper", O_RDONLY);
  ASSERT_TRUE(made.ok()) << made.error;
  EXPECT_TRUE(fs::is_directory(dir.at("vault/fresh/deeper")));
  EXPECT_EQ(root->make_folders("escape/sub", O_PATH).error, EXDEV);
  EXPECT_FALSE(dir.exists("outside/sub"));
  EXPECT_EQ(root->make_folders("notes/a.md/sub", O_PATH).error, EEXIST);
  EXPECT_TRUE(root->make_folders("inside", O_PATH).ok());
}

TEST_P(ConfinedRootTest, PathsBeyondTheSystemLimitAreWalked) {
  std::string relative;
  // Forty levels of 200 characters plus 39 slashes make 8039 characters, which the assertion
  // checks is over PATH_MAX.
  for (int level = 0; level < 40; ++level) {
    if (!relative.empty()) relative += '/';
    relative += std::string(200, static_cast<char>('a' + level % 26));
  }
  ASSERT_GT(relative.size(), static_cast<std::size_t>(PATH_MAX));
  Opened made = root->make_folders(relative, O_PATH);
  ASSERT_TRUE(made.ok()) << made.error;
  // Creates the file at depth, writes one byte, then reopens it without links and reads the byte
  // back.
  Opened file = root->open(relative + "/deep.md", O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_TRUE(file.ok()) << file.error;
  ASSERT_EQ(::write(file.fd.get(), "D", 1), 1);
  Opened again = root->open_no_links(relative + "/deep.md", O_RDONLY);
  ASSERT_TRUE(again.ok()) << again.error;
  EXPECT_EQ(read_all(again.fd.get()), "D");
}

TEST_P(ConfinedRootTest, AbsoluteLinksThroughThePathTheRootWasOpenedByStayInside) {
  // The vault reached through a linked folder, as under a linked home folder.
  fs::create_symlink(vault(), dir.at("alias"));
  // by_alias reaches the vault's notes through the alias; by_alias_up goes through the alias's
  // parent to the outside folder.
  link(dir.at("alias") + "/notes", "vault/by_alias");
  link(dir.at("alias") + "/../outside", "vault/by_alias_up");
  // When the root is opened by the alias path, absolute links starting with that path count as
  // inside; for the root opened by its real path the same link escapes.
  auto through_alias = ConfinedRoot::open(dir.at("alias"), GetParam());
  ASSERT_TRUE(through_alias);
  Opened opened = through_alias->open("by_alias/a.md", O_RDONLY);
  ASSERT_TRUE(opened.ok()) << opened.error;
  EXPECT_EQ(read_all(opened.fd.get()), "A");
  EXPECT_EQ(through_alias->open("by_alias_up/secret.md", O_RDONLY).error, EXDEV);
  // Opened by its real path, the alias is just some outside path.
  EXPECT_EQ(root->open("by_alias/a.md", O_RDONLY).error, EXDEV);
}

// Names each instance after its resolver so a failure shows which one broke.
INSTANTIATE_TEST_SUITE_P(BothResolvers, ConfinedRootTest,
                         ::testing::Values(Resolver::kernel, Resolver::component_walk),
                         [](const auto& info) {
                           return info.param == Resolver::kernel ? "Kernel" : "ComponentWalk";
                         });

TEST(ConfinedRootOpen, AMissingFolderFailsWithTheSystemText) {
  testing::TempDir dir;
  // No resolver is passed here; a failed open gives the system error text followed by its number.
  auto root = ConfinedRoot::open(dir.at("missing"));
  ASSERT_FALSE(root);
  EXPECT_EQ(root.message(), "No such file or directory (os error 2)");
  dir.write("file", "x");
  EXPECT_EQ(ConfinedRoot::open(dir.at("file")).message(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace orvane::os
