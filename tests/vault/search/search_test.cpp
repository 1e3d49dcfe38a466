// search_vault on real folders: which files it reads, its order and stop, and its failures.
#include "vault/search/search.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "vault/listing/listing.hpp"
#include "vault/unprivileged.hpp"

namespace orvane::vault {
namespace {

// One way to run search_vault: early sets read_while_walking, and threads sets the number of
// reading threads.
struct Way {
  const char* name;
  bool early;
  unsigned threads;
};
constexpr Way kWays[] = {{"reading while walking", true, 0},
                         {"in order, 1 thread", false, 1},
                         {"in order, 4 threads", false, 4}};

// Points home and XDG config at folders that are never written, so that only the vault's own files
// shape the listing. The walk gets one thread only in the one-thread way.
SearchSettings isolated(const testing::TempDir& dir, const Way& way) {
  SearchSettings settings;
  settings.walk.user_files.home = dir.at("no-home");
  settings.walk.user_files.xdg_config_home = dir.at("no-home/xdg");
  settings.walk.threads = way.threads == 1 ? 1 : 0;
  settings.read_while_walking = way.early;
  settings.threads = way.threads;
  return settings;
}

// The answer as JSON, the same in every way of searching.
std::string searched(const testing::TempDir& dir, const std::string& vault,
                     const std::string& query) {
  // Runs every way in kWays and renders each answer as JSON, or as "error:" followed by its
  // message. Each later answer must equal the first, and the first is returned for the caller to
  // check.
  std::string first;
  for (const Way& way : kWays) {
    auto hits = search_vault(vault, query, isolated(dir, way));
    const std::string text =
        hits ? boost::json::serialize(to_json(*hits)) : "error:" + hits.message();
    // Comparing addresses picks out the first element of kWays.
    if (&way == &kWays[0]) {
      first = text;
    } else {
      EXPECT_EQ(text, first) << way.name;
    }
  }
  return first;
}

void set_mtime(const std::string& path, std::time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// skipped/ is ignored. edge.md, at exactly 2 MiB, is read, while over.md, one byte larger, and
// latin1.md, which is not UTF-8, are not. The hidden file does not appear, and other.md misses.
// edge's match at byte 0 shows 6 + 40 bytes followed by a cut.
TEST(SearchVault, ReadsOnlyListedUtf8FilesUpToTwoMebibytes) {
  testing::TempDir dir;
  dir.write("v/.ignore", "skipped/\n");
  set_mtime(dir.write("v/skipped/a.md", "needle"), 1006);
  std::string big(2097152, 'x');
  big.replace(0, 6, "needle");
  set_mtime(dir.write("v/edge.md", big), 1005);
  set_mtime(dir.write("v/over.md", big + "x"), 1004);
  set_mtime(dir.write("v/latin1.md", "needle caf\xE9"), 1003);
  set_mtime(dir.write("v/good.md", "a needle"), 1002);
  set_mtime(dir.write("v/.hidden.md", "needle"), 1001);
  set_mtime(dir.write("v/other.md", "nothing"), 1000);
  EXPECT_EQ(searched(dir, dir.at("v"), "NEEDLE"),
            R"([{"path":"edge.md","title":"edge","snippet":"needle)" + std::string(40, 'x') +
                "\xE2\x80\xA6" + R"("},{"path":"good.md","title":"good","snippet":"a needle"}])");
}

// 80 files, each n<i> in folder d<i mod 7> with time 1000 + i. The answer is newest first and
// stops at 50, n79 down to n30.
TEST(SearchVault, StopsAtFiftyHitsInListingOrder) {
  testing::TempDir dir;
  for (int i = 0; i < 80; ++i) {
    // Spread over folders so the walk meets them out of time order.
    const std::string path = "v/d" + std::to_string(i % 7) + "/n" + std::to_string(i) + ".md";
    set_mtime(dir.write(path, "# N" + std::to_string(i) + "\nthe word\n"), 1000 + i);
  }
  const auto json = boost::json::parse(searched(dir, dir.at("v"), "word"));
  const auto& hits = json.as_array();
  ASSERT_EQ(hits.size(), 50u);
  for (std::size_t k = 0; k < hits.size(); ++k) {
    const int i = 79 - static_cast<int>(k);  // newest first: n79 down to n30
    EXPECT_EQ(hits[k].at("path").as_string(),
              "d" + std::to_string(i % 7) + "/n" + std::to_string(i) + ".md");
    EXPECT_EQ(hits[k].at("title").as_string(), "N" + std::to_string(i));
    // Each text is shorter than the 40-byte window, so the snippet is the whole text with its
    // newlines turned into spaces.
    EXPECT_EQ(hits[k].at("snippet").as_string(), "# N" + std::to_string(i) + " the word ");
  }
}

// Half the files share time 2000 and the rest have distinct times. The expected order is read back
// from list_vault with the same walk settings, so ties follow the listing's own order.
TEST(SearchVault, FewerHitsThanTheLimitAreAllAnsweredInOrder) {
  testing::TempDir dir;
  // Equal times keep the walk's order; these all share one.
  for (int i = 0; i < 30; ++i) {
    // Values of i divisible by 3 give 10 matching files out of 30: 0, 3, ..., 27.
    const std::string text = i % 3 == 0 ? "has the word" : "has nothing";
    set_mtime(dir.write("v/f" + std::to_string(i % 4) + "/n" + std::to_string(i) + ".md", text),
              i < 15 ? 2000 : 1000 + i);
  }
  const auto json = boost::json::parse(searched(dir, dir.at("v"), "word"));
  auto listing = list_vault(dir.at("v"), isolated(dir, kWays[0]).walk);
  ASSERT_TRUE(listing);
  boost::json::array expected;
  for (const auto& file : listing->files) {
    if (testing::read_file(dir.at("v/" + file.path)) != "has the word") continue;
    // For example, "f1/n13.md", 9 bytes long, gives substr(3, 3), which is "n13".
    const std::string stem = file.path.substr(3, file.path.size() - 6);  // "fK/" and ".md"
    expected.push_back(
        boost::json::object{{"path", file.path}, {"title", stem}, {"snippet", "has the word"}});
  }
  EXPECT_EQ(expected.size(), 10u);
  EXPECT_EQ(json, boost::json::value(expected));
}

// plan.md matches by its stem and other.md by its front-matter title, both with empty snippets.
// third.md's title, Heading, misses, so its body match gives a snippet.
TEST(SearchVault, TitlesMatchWithoutTheText) {
  testing::TempDir dir;
  set_mtime(dir.write("v/plan.md", "nothing about it"), 1002);
  set_mtime(dir.write("v/other.md", "---\ntitle: 'The Plan'\n---\nbody\n"), 1001);
  set_mtime(dir.write("v/third.md", "# Heading\nthe plan is here\n"), 1000);
  EXPECT_EQ(searched(dir, dir.at("v"), "plan"),
            R"([{"path":"plan.md","title":"plan","snippet":""},)"
            R"({"path":"other.md","title":"The Plan","snippet":""},)"
            R"({"path":"third.md","title":"Heading","snippet":"# Heading the plan is here "}])");
}

// Every query trims to nothing, so no file is matched, even though the files hold only white
// space.
TEST(SearchVault, AnEmptyNeedleFindsNothing) {
  testing::TempDir dir;
  dir.write("v/spaces.md", "   \t   ");
  dir.write("v/ .md", " ");
  for (const char* query : {"", "   ", "\t\n", "\xC2\xA0"}) {
    EXPECT_EQ(searched(dir, dir.at("v"), query), "[]") << query;
  }
}

TEST(SearchVault, FailsUnlessTheVaultIsAFolder) {
  testing::TempDir dir;
  dir.write("file.md", "x");
  const std::string missing = dir.at("C:/missing");
  EXPECT_EQ(searched(dir, missing, "x"), "error:vault is not a directory: " + missing);
  EXPECT_EQ(searched(dir, dir.at("file.md"), "x"),
            "error:vault is not a directory: " + dir.at("file.md"));
  // Checked before the needle: an empty query on a missing vault still fails.
  EXPECT_EQ(searched(dir, missing, "  "), "error:vault is not a directory: " + missing);
  // A path with an embedded NUL byte fails the same way, and the message keeps all three bytes.
  EXPECT_EQ(searched(dir, std::string("a\0b", 3), "x"),
            "error:vault is not a directory: " + std::string("a\0b", 3));
}

// Builds 24 nested 200-byte folder names through openat on the previous folder's descriptor, so no
// call receives the full path of about 24 × 201 = 4,824 bytes. Search must still reach deep.md.
TEST(SearchVault, AFileDeeperThanThePathLengthLimitIsSearched) {
  testing::TempDir dir;
  dir.write("v/top.md", "x");
  std::string relative;
  int fd = ::open(dir.at("v").c_str(), O_RDONLY | O_DIRECTORY);
  const std::string name(200, 'd');
  for (int depth = 0; depth < 24; ++depth) {  // about 4,800 bytes of path
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    // The next folder is opened before the current descriptor is closed, because it is opened
    // relative to that descriptor.
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    relative += name + "/";
  }
  const int file = ::openat(fd, "deep.md", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(::write(file, "the needle", 10), 10);
  ::close(file);
  ::close(fd);
  EXPECT_EQ(searched(dir, dir.at("v"), "needle"),
            R"([{"path":")" + relative + R"(deep.md","title":"deep","snippet":"the needle"}])");
}

// locked.md has mode 0 and is newer, so it comes first in the listing. Run as an unprivileged
// user, search must skip it and still return open.md, both in the early way and in the in-order
// way.
TEST(SearchVault, PassesOverFilesItCannotRead) {
  testing::TempDir dir;
  set_mtime(dir.write("v/locked.md", "needle"), 1001);
  set_mtime(dir.write("v/open.md", "needle"), 1000);
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(dir.at("v").c_str(), 0755);
  ::chmod(dir.at("v/locked.md").c_str(), 0);
  ::chmod(dir.at("v/open.md").c_str(), 0644);
  const std::string text = testing::as_unprivileged([&] {
    std::string all;
    for (const Way& way : kWays) {
      if (way.threads != 1) continue;  // a forked child keeps to one thread
      for (bool early : {true, false}) {
        Way one = way;
        one.early = early;
        auto hits = search_vault(dir.at("v"), "needle", isolated(dir, one));
        all += hits ? boost::json::serialize(to_json(*hits)) : "error:" + hits.message();
        all += "\n";
      }
    }
    return all;
  });
  const std::string expected = R"([{"path":"open.md","title":"open","snippet":"needle"}])";
  // There is one line per run, and both runs give the same answer.
  EXPECT_EQ(text, expected + "\n" + expected + "\n");
}

}  // namespace
}  // namespace orvane::vault
