// The ignore engine against git itself: the same trees and rules, asked of `git check-ignore`
// and of the gitignore-aware walk, must give the same set of ignored paths.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "support/temp_dir.hpp"
#include "vault/ignore/git_config.hpp"
#include "vault/ignore/git_oracle.hpp"
#include "vault/ignore/ignore_files.hpp"
#include "vault/ignore/rule_set.hpp"
#include "vault/listing/listing_walk.hpp"

namespace orvane::vault {
namespace {

namespace fs = std::filesystem;
using testing::GitHome;

// Marks a rule file as placed under the private home instead of the repository: "HOME:my-ignore"
// is written to <home>/my-ignore.
constexpr const char* kHomePrefix = "HOME:";

struct OracleCase {
  const char* name;
  // Where each rules file goes: inside the repository, or under the private home with "HOME:".
  std::vector<std::pair<std::string, std::string>> rule_files;
  std::vector<std::string> paths;  // files; a trailing '/' makes an empty folder
  std::string vault = "";          // a sub-folder of the repository to walk, "" for its top
};

// Creates the parent folders first so paths like ".git/info/exclude" or "sub/.gitignore" are
// written in one call; an existing file is truncated.
void write_file(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// Every file and folder below root, relative to it, leaving out hidden names.
std::vector<std::string> visible_paths(const std::string& root) {
  // Hidden entries are skipped and hidden folders are not entered, so .git and every .gitignore
  // stay out of the compared set. The order is iteration order; callers turn it into sets.
  std::vector<std::string> paths;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path().filename().string().front() == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    paths.push_back(fs::relative(it->path(), root).string());
  }
  return paths;
}

// seen holds every path the walk reported except unreadable ones, and ignored holds the subset
// marked ignored.
struct Verdicts {
  std::set<std::string> ignored;
  std::set<std::string> seen;
};

Verdicts walk_verdicts(const std::string& vault, const GitHome& home) {
  WalkSettings settings;
  // The walk takes its global-excludes places from the same private home that git uses, so both
  // read the same global rules.
  settings.user_files = home.user_files();
  Verdicts verdicts;
  walk_vault(vault, settings, [&](WalkItem&& item) {
    if (item.kind == WalkItemKind::unreadable) return;
    verdicts.seen.insert(item.path);
    if (item.ignored) verdicts.ignored.insert(item.path);
  });
  return verdicts;
}

// The verdicts for files through the parser and matcher alone, as a caller with its own list
// of .gitignore files uses them: each path is tested one component at a time against the
// rules of the folders on the way, and a folder that is excluded decides for what is below.
std::set<std::string> chain_verdicts(const std::string& repo,
                                     const std::vector<std::string>& files) {
  // One RuleSet per folder, read on first use and cached. A folder without a .gitignore caches an
  // empty set, so its file is not looked up again.
  std::map<std::string, ignore::RuleSet> by_folder;
  auto rules_of = [&](const std::string& folder) -> const ignore::RuleSet* {
    auto it = by_folder.find(folder);
    if (it == by_folder.end()) {
      const auto text =
          ignore::read_rules_file(repo + (folder.empty() ? "" : "/" + folder) + "/.gitignore");
      it =
          by_folder.emplace(folder, text ? ignore::RuleSet::parse(*text) : ignore::RuleSet()).first;
    }
    return &it->second;
  };
  std::set<std::string> ignored;
  for (const auto& file : files) {
    std::vector<ignore::FolderRuleSet> chain;
    std::size_t end = 0;
    // For "a/b/c.md" the loop tests "a" against the rules of "", then "a/b" against "" and "a",
    // then the file against all three. Folders are tested as folders. The first ignored prefix
    // decides and stops the loop.
    for (;;) {
      const std::string folder = file.substr(0, end);
      const ignore::RuleSet* rules = rules_of(folder);
      // The map's key outlives the chain, so the view into it stays valid.
      chain.push_back(ignore::FolderRuleSet{by_folder.find(folder)->first, rules});
      // At the top, end is 0 and the search starts there. Otherwise end points at the previous
      // slash, so the search starts just after it.
      const auto slash = file.find('/', end == 0 ? 0 : end + 1);
      const std::string prefix = file.substr(0, slash);
      const bool last = slash == std::string::npos;
      if (ignore::match_in_folders(chain, prefix, !last).verdict == ignore::Verdict::ignore) {
        ignored.insert(file);
        break;
      }
      if (last) break;
      end = slash;
    }
  }
  return ignored;
}

// One indented line per path, for the failure message.
std::string describe(const std::set<std::string>& paths) {
  std::string text;
  for (const auto& p : paths) text += "  " + p + "\n";
  return text;
}

// Builds the case in a fresh repository and compares git's answer with the walk's; answers
// how many paths git ignored, so a run can show it tested something.
std::size_t check_against_git(const OracleCase& c, const GitHome& home, const std::string& repo) {
  for (const auto& [where, content] : c.rule_files) {
    if (where.rfind(kHomePrefix, 0) == 0) {
      write_file(home.home() + "/" + where.substr(std::string(kHomePrefix).size()), content);
    } else {
      write_file(repo + "/" + where, content);
    }
  }
  for (const auto& path : c.paths) {
    // A trailing slash makes an empty folder; any other path becomes a file holding "x".
    if (path.back() == '/') {
      fs::create_directories(repo + "/" + path);
    } else {
      write_file(repo + "/" + path, "x");
    }
  }
  // git is asked with paths relative to the repository, so the vault's prefix is added before
  // asking and cut from each answer, together with its slash.
  const std::string vault = c.vault.empty() ? repo : repo + "/" + c.vault;
  const auto universe = visible_paths(vault);
  std::vector<std::string> from_repo;
  for (const auto& p : universe) from_repo.push_back(c.vault.empty() ? p : c.vault + "/" + p);
  std::set<std::string> expected;
  for (const auto& p : home.ignored(repo, from_repo)) {
    expected.insert(c.vault.empty() ? p : p.substr(c.vault.size() + 1));
  }
  const Verdicts ours = walk_verdicts(vault, home);
  // The walk must report every visible path, not just agree on which ones are ignored.
  EXPECT_EQ(ours.seen, std::set<std::string>(universe.begin(), universe.end()));
  EXPECT_EQ(ours.ignored, expected) << "git ignores:\n"
                                    << describe(expected) << "the walk ignores:\n"
                                    << describe(ours.ignored);
  // Only .gitignore files inside the vault folder: the parser and matcher alone must agree too.
  bool gitignore_only = c.vault.empty();
  for (const auto& [where, content] : c.rule_files) {
    gitignore_only =
        gitignore_only && where.size() >= 10 && where.substr(where.size() - 10) == ".gitignore";
  }
  if (gitignore_only) {
    std::vector<std::string> files;
    std::set<std::string> expected_files;
    for (const auto& p : universe) {
      // repo equals the vault here, since gitignore_only requires an empty c.vault. Only regular
      // files go through the chain; git's verdicts on folders are left out.
      if (!fs::is_regular_file(repo + "/" + p)) continue;
      files.push_back(p);
      if (expected.count(p)) expected_files.insert(p);
    }
    EXPECT_EQ(chain_verdicts(repo, files), expected_files) << "through match_in_folders";
  }
  // Counts files and folders git ignored, so a caller can check the rules actually matched
  // something.
  return expected.size();
}

class IgnoreOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips every test in the fixture when git cannot be run, instead of failing it.
    if (!testing::git_available()) GTEST_SKIP() << "git is not installed";
  }
};

TEST_F(IgnoreOracle, TableOfRulesAgreesWithGit) {
  const OracleCase cases[] = {
      {"negation",
       {{".gitignore", "*.md\n!keep.md\n"}},
       {"a.md", "keep.md", "d/keep.md", "d/b.md", "x.txt"}},
      {"double star",
       {{".gitignore", "**/cache\nlogs/**\na/**/z.md\n"}},
       {"cache/x", "d/cache/y", "d/e/cache/", "logs/a/b.md", "a/z.md", "a/b/z.md", "a/b/c/z.md",
        "ab/z.md"}},
      {"anchored",
       {{".gitignore", "/root.md\nsub/file.md\n"}},
       {"root.md", "d/root.md", "sub/file.md", "d/sub/file.md"}},
      {"folders only",
       {{".gitignore", "build/\nout\n"}},
       {"build/x.md", "d/build", "out/x", "d/out"}},
      {"escaped hash and bang",
       {{".gitignore", "\\#hash.md\n\\!bang.md\n#comment.md\n"}},
       {"#hash.md", "!bang.md", "#comment.md"}},
      {"trailing spaces",
       {{".gitignore", "space.md   \nkept\\ \n"}},
       {"space.md", "kept ", "kept"}},
      {"nested file overrides its parent",
       {{".gitignore", "*.log\n"}, {"sub/.gitignore", "!keep.log\n"}},
       {"a.log", "keep.log", "sub/keep.log", "sub/b.log", "sub/deeper/keep.log"}},
      {"no re-include below an excluded folder",
       {{".gitignore", "private/\n!private/x.md\n"}, {"private/.gitignore", "!y.md\n"}},
       {"private/x.md", "private/y.md", "public/y.md"}},
      {"exclude everything but one path",
       {{".gitignore", "/*\n!/keep/\n/keep/*\n!/keep/this.md\n"}},
       {"keep/this.md", "keep/that.md", "other.md", "other/x"}},
      {"classes and question marks",
       {{".gitignore", "[ab].md\n?.txt\n[!x]y\n[[:digit:]]*\n"}},
       {"a.md", "c.md", "b.txt", "bb.txt", "zy", "xy", "9lives"}},
      {"literal prefix before a double star",
       {{".gitignore", "a**/b\n/c**\n"}},
       {"a/x/y/b", "ax/b", "a/b", "c/d/e", "cd", "dc"}},
      {"malformed lines",
       {{".gitignore", "[unclosed\nback\\\nfine\n"}},
       {"[unclosed", "back", "fine"}},
      {"byte order mark and CRLF",
       {{".gitignore", "\xEF\xBB\xBFone.md\r\ntwo.md\r\n"}},
       {"one.md", "two.md", "three.md"}},
      {"nested anchored patterns",
       {{"sub/.gitignore", "/only-here.md\ndeep/*.md\n"}},
       {"sub/only-here.md", "sub/x/only-here.md", "sub/deep/a.md", "only-here.md", "deep/a.md"}},
      {"negated folder", {{".gitignore", "logs/\n!logs/\n*.tmp\n"}}, {"logs/a.md", "logs/b.tmp"}},
      {"info/exclude under .gitignore",
       {{".git/info/exclude", "*.tmp\nlocal.md\n"}, {".gitignore", "!keep.tmp\n"}},
       {"keep.tmp", "a.tmp", "local.md", "d/local.md"}},
      {"global file at the XDG place",
       {{"HOME:xdg/git/ignore", "*.swp\n/rooted.md\n"}, {".gitignore", "!keep.swp\n"}},
       {"a.swp", "keep.swp", "d/b.swp", "rooted.md", "d/rooted.md"}},
      {"core.excludesFile wins over the XDG place",
       {{"HOME:.gitconfig", "[core]\n\texcludesFile = ~/my-ignore\n"},
        {"HOME:my-ignore", "secret.md\n"},
        {"HOME:xdg/git/ignore", "never.md\n"}},
       {"secret.md", "never.md"}},
      {"rules above the vault folder",
       {{".gitignore", "notes/drafts/\n*.bak\n/top.md\n"}, {"notes/.gitignore", "!keep.bak\n"}},
       {"notes/drafts/a.md", "notes/b.bak", "notes/keep.bak", "notes/top.md", "notes/c.md",
        "top.md"},
       "notes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own temp folder, home and repository, so rules and files from one case
    // cannot reach another.
    testing::TempDir dir;
    GitHome home(dir.at("home"));
    const std::string repo = dir.at("repo");
    fs::create_directories(repo);
    ASSERT_TRUE(home.init(repo));
    check_against_git(c, home, repo);
  }
}

// Random trees and rule files, a fresh set each round, for as long as the budget allows.
class RandomCase {
 public:
  // The file names share letters, so patterns such as "a*", "*b*" or "*.md" match some of them and
  // not others.
  explicit RandomCase(std::uint32_t seed)
      : rules_(seed, {"a.md", "b.txt", "ab", "x.md", "c", "bx"}) {}

  OracleCase make() {
    OracleCase c{"random", {}, {}};
    // The top folder "" is always in the set, and gitignore_files always gives it a .gitignore.
    // Each folder prefix on the way to a file is recorded so other folders may get one too.
    std::set<std::string> folders{""};
    const int files = rules_.pick(6, 16);
    for (int i = 0; i < files; ++i) {
      std::string path;
      const int depth = rules_.pick(0, 3);
      for (int d = 0; d < depth; ++d) {
        path += rules_.folder_name();
        folders.insert(path);
        path += '/';
      }
      c.paths.push_back(path + rules_.file_name());
    }
    for (auto& file : rules_.gitignore_files(folders)) c.rule_files.push_back(std::move(file));
    // pick(0, 4) is 0 in about one round in five, which then also gets an info/exclude rule.
    if (rules_.pick(0, 4) == 0)
      c.rule_files.emplace_back(".git/info/exclude", rules_.pattern() + "\n");
    return c;
  }

 private:
  testing::RandomIgnoreRules rules_;
};

TEST_F(IgnoreOracle, RandomRulesAgreeWithGit) {
  testing::TempDir dir;
  GitHome home(dir.at("home"));
  const std::string repo = dir.at("repo");
  fs::create_directories(repo);
  ASSERT_TRUE(home.init(repo));

  const auto budget = std::chrono::seconds(2);
  const auto start = std::chrono::steady_clock::now();
  int rounds = 0;
  std::size_t ignored = 0;
  std::size_t paths = 0;
  // Seeds run 1, 2, 3, ..., and the trace shows the seed and rule files, so a failing round can be
  // rebuilt.
  for (std::uint32_t seed = 1; rounds < 400; ++seed, ++rounds) {
    // At least 20 rounds run whatever the time. After that the loop stops at the 2-second budget
    // or at 400 rounds.
    if (rounds >= 20 && std::chrono::steady_clock::now() - start > budget) break;
    // Everything but .git is removed and info/exclude is deleted, so no file or rule from the
    // previous round survives. Keeping .git avoids a new git init each round.
    for (const auto& entry : fs::directory_iterator(repo)) {
      if (entry.path().filename() != ".git") fs::remove_all(entry.path());
    }
    fs::remove(repo + "/.git/info/exclude");
    const OracleCase c = RandomCase(seed).make();
    std::string rules;
    for (const auto& [where, text] : c.rule_files) rules += "== " + where + "\n" + text;
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + rules);
    ignored += check_against_git(c, home, repo);
    paths += c.paths.size();
    // Stops at the first failing round so the output shows a single case.
    if (HasFailure()) break;
  }
  RecordProperty("rounds", rounds);
  EXPECT_GE(rounds, 20);
  // The generator must produce rules that bite, and not so many that everything is ignored.
  EXPECT_GT(ignored, paths / 10);
  // ignored counts ignored folders as well as files, while paths counts only generated files, so
  // the upper bound is twice the file count.
  EXPECT_LT(ignored, paths * 2);
  std::printf("%d random rounds, %zu files, %zu ignored paths\n", rounds, paths, ignored);
}

}  // namespace
}  // namespace orvane::vault
