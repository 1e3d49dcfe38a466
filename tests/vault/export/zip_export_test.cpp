/*
 * Tests the vault's zip export end to end: each test builds a vault under a TempDir, calls
 * export_vault_zip or the command, and checks the archive by reading it back with a Python zipfile
 * script run through os::run_process. read_back turns the script's JSON report into entries and
 * asserts the fixed per-entry fields on every entry, so each test that reads an archive back also
 * checks those. Other tests walk raw local headers by offset, measure a forked child's peak
 * memory, run exports as an unprivileged child, and compare archives byte for byte across thread
 * counts. The ZipExport fixture puts the vault at "Notes" and the cache at "cache" under one
 * TempDir, which fixes the archive path to "Notes notes.zip".
 */
#include "vault/export/zip_export.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <boost/json.hpp>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "platform/os/process.hpp"
#include "support/call_helpers.hpp"
#include "support/temp_dir.hpp"
#include "vault/export/zip_export_walk.hpp"

namespace orvane::vault {
namespace {

// Python's zipfile reads the archive back: every entry's name, date, mode, maker, flags,
// method and whether its CRC matches its bytes (reading also checks the CRC), and the entry
// counts the end records give.
constexpr const char* kReadBack = R"PY(
import json, struct, sys, zipfile, zlib
path, with_content = sys.argv[1], sys.argv[2] == "1"
data = open(path, "rb").read()
end = data.rfind(b"PK\x05\x06")
plain_count = struct.unpack("<H", data[end + 10:end + 12])[0]
zip64_count = None
if end >= 20 and data[end - 20:end - 16] == b"PK\x06\x07":
    record = struct.unpack("<Q", data[end - 12:end - 4])[0]
    if data[record:record + 4] == b"PK\x06\x06":
        zip64_count = struct.unpack("<Q", data[record + 32:record + 40])[0]
archive = zipfile.ZipFile(path)
entries = []
for info in archive.infolist():
    content = archive.read(info)
    entry = {"name": info.filename, "date": list(info.date_time),
             "mode": info.external_attr >> 16, "system": info.create_system,
             "utf8": bool(info.flag_bits & 0x800), "method": info.compress_type,
             "crcOk": info.CRC == zlib.crc32(content), "size": len(content)}
    if with_content:
        entry["hex"] = content.hex()
    entries.append(entry)
print(json.dumps({"entries": entries, "plainCount": plain_count, "zip64Count": zip64_count}))
)PY";

// One entry as read back: its name and, only when content was asked for, its decoded bytes;
// otherwise content stays empty.
struct Entry {
  std::string name;
  std::string content;
};

// Reads the archive with Python and checks what every entry of ours must hold; answers the
// entries in archive order and the report.
std::vector<Entry> read_back(const std::string& archive, boost::json::object* report_out = nullptr,
                             bool with_content = true) {
  os::ProcessSpec launch;
  launch.program = "python3";
  // The script's argv[1] is the archive and argv[2] is "1" or "0" for whether each entry's bytes
  // come back as hex; the ZIP64 and thread-count tests pass false, so their reports carry no hex.
  launch.arguments = {"-c", kReadBack, archive, with_content ? "1" : "0"};
  auto run = os::run_process(launch);
  // A launch error or a non-zero exit records a failure and answers no entries, so the caller's
  // later comparisons fail as well.
  if (!run || !run->succeeded()) {
    ADD_FAILURE() << "python could not read " << archive << ": "
                  << (run ? run->err : run.message());
    return {};
  }
  // parse throws on text that is not JSON, and as_object throws if the top value is not an object.
  auto report = boost::json::parse(run->out).as_object();
  std::vector<Entry> entries;
  for (const auto& value : report["entries"].as_array()) {
    const auto& entry = value.as_object();
    const std::string name(entry.at("name").as_string());
    // Every entry must carry the same date, so the archive does not depend on file times.
    EXPECT_EQ(boost::json::serialize(entry.at("date")), "[1980,1,1,0,0,0]") << name;
    // Octal 0100644 is the regular-file type bits plus rw-r--r--, taken from the top 16 bits of
    // external_attr as the script shifts them.
    EXPECT_EQ(entry.at("mode").as_int64(), 0100644) << name;
    EXPECT_EQ(entry.at("system").as_int64(), 3) << name << ": made by Unix";
    EXPECT_TRUE(entry.at("utf8").as_bool()) << name;
    EXPECT_EQ(entry.at("method").as_int64(), 8) << name << ": deflate";
    EXPECT_TRUE(entry.at("crcOk").as_bool()) << name;
    std::string content;
    if (with_content) {
      const std::string digits(entry.at("hex").as_string());
      // Turns hex pairs back into bytes; the bound skips an odd trailing digit. Example: "4123"
      // gives 'A' then '#'.
      for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        content += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
      }
    }
    entries.push_back({name, content});
  }
  // The report is copied out only after a successful read; on failure the caller's object is left
  // as it was.
  if (report_out != nullptr) *report_out = report;
  return entries;
}

std::vector<std::string> names_of(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  return names;
}

// Sorted names in a folder without "." and ".."; a folder that cannot be opened gives an empty
// list. Tests use it to show that no temporary file stays in the cache.
std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs job where permissions bind: as nobody in a forked child when we are root (as in CI),
// else directly. Answers what the job answered.
std::string unprivileged(const std::function<std::string()>& job) {
  // Without root, permissions already bind in this process, so no child is needed.
  if (::geteuid() != 0) return job();
  int fds[2];
  // A pipe failure comes back as text and is compared like any other answer, so the caller's check
  // fails.
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    std::string answer = "could not drop privileges";
    // The group is changed before the user, because once root is given up the process can no
    // longer change its group; if either call fails, the default answer is sent and the caller's
    // comparison fails.
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) answer = job();
    (void)!::write(fds[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string answer;
  char buffer[4096];
  // Reads until end of file. That only comes once the child exits, because the parent closed its
  // own write end first.
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, got);
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  return answer;
}

class ZipExport : public ::testing::Test {
 protected:
  std::string vault_path() const { return root.at("Notes"); }
  std::string cache() const { return root.at("cache"); }
  std::string note(const std::string& relative, const std::string& content) const {
    return root.write("Notes/" + relative, content);
  }
  // The archive's name is the vault's folder name plus " notes.zip", in the cache folder, as the
  // ArchiveFileName cases spell out.
  std::string archive() const { return cache() + "/Notes notes.zip"; }
  Result<std::string> export_now() const { return export_vault_zip(vault_path(), cache()); }

  testing::TempDir root;
};

// A trailing slash or "/." is reduced to the last real name; root, an empty path, ".." and a name
// that is not valid UTF-8 all give the fixed fallback name.
TEST(ArchiveFileName, IsTheVaultFolderNameOrTheFallback) {
  struct Case {
    std::string vault;
    const char* name;
  };
  const Case cases[] = {
      {"/home/u/Notes", "Notes notes.zip"},
      {"/home/u/Notes/", "Notes notes.zip"},
      {"/home/u/Notes/.", "Notes notes.zip"},
      {"/home/u/.notes", ".notes notes.zip"},
      {"/home/u/K\xC3\xB6ln", "K\xC3\xB6ln notes.zip"},
      {"relative", "relative notes.zip"},
      {"/", "Orvane4 notes.zip"},
      {"//", "Orvane4 notes.zip"},
      {"", "Orvane4 notes.zip"},
      {"/home/u/..", "Orvane4 notes.zip"},
      {"/home/u/bad\xFF", "Orvane4 notes.zip"},
  };
  // Each failure message carries the input, so the failing case is named.
  for (const auto& c : cases) EXPECT_EQ(archive_file_name(c.vault), c.name) << c.vault;
}

// Covers which entries are taken. Hidden names, .trash, the app's dot-folder, .ntmp temporaries,
// non-UTF-8 file names and names with a backslash are left out. A non-UTF-8 folder is entered,
// with the bad byte replaced by the Unicode replacement character. A link to an inside file
// carries its target's bytes; links out, folder links, dangling links and a FIFO are skipped.
TEST_F(ZipExport, TakesTheWalkWithFixedDatesModesAndCrcs) {
  note("a.md", "# A\n");
  note("Sub/b.md", "bee");
  note("Sub/Deep/c.txt", std::string(100000, 'c'));  // long enough to really compress
  note("node_modules/m.js", "exported like any folder");
  note("K\xC3\xB6ln \xE2\x80\x94 caf\xC3\xA9.md", "non-ASCII name");
  note("empty.md", "");
  note("pic.bin", std::string("\x89PNG\0\x01\xFF", 7));
  note(".hidden.md", "left out");
  note(".trash/t.md", "left out");
  note(".orvane4/root.json", "left out");
  note("Sub/.cache/x.md", "left out");
  note("draft.md.ntmp", "left out");
  note("bad\xFF.md", "a name that is not UTF-8 is left out");
  note("folder\xFF/inside.md", "a folder that is not UTF-8 is entered");
  note("back\\slash.md", "no page path names it: left out as the listing leaves it out");
  note("dir\\..\\..\\x/in.md", "a folder no page path names is not entered");
  std::string streamed;
  // Appends "0,1,2,…" until the text reaches 5 << 20 = 5,242,880 bytes.
  for (int i = 0; streamed.size() < (std::size_t{5} << 20); ++i)
    streamed += std::to_string(i) + ",";
  note("Sub/large.csv", streamed);  // above the size read whole: streamed in pieces
  root.write("outside/secret.key", "must not travel");
  ASSERT_EQ(::symlink("Sub/b.md", (vault_path() + "/link-in.md").c_str()), 0);
  // An absolute link to a file outside the vault; the expected map must not contain it.
  ASSERT_EQ(
      ::symlink(root.at("outside/secret.key").c_str(), (vault_path() + "/link-out.md").c_str()), 0);
  ASSERT_EQ(::symlink("Sub", (vault_path() + "/link-folder").c_str()), 0);
  ASSERT_EQ(::symlink("missing.md", (vault_path() + "/dangling.md").c_str()), 0);
  // A FIFO named like a note: opening it for reading would block, so the walk must skip it.
  ASSERT_EQ(::mkfifo((vault_path() + "/pipe.md").c_str(), 0644), 0);

  auto exported = export_now();
  ASSERT_TRUE(exported.ok()) << exported.message();
  EXPECT_EQ(*exported, archive());
  auto entries = read_back(*exported);

  std::map<std::string, std::string> got;
  for (const auto& entry : entries) got[entry.name] = entry.content;
  const std::map<std::string, std::string> expected = {
      {"a.md", "# A\n"},
      {"Sub/b.md", "bee"},
      {"Sub/Deep/c.txt", std::string(100000, 'c')},
      {"node_modules/m.js", "exported like any folder"},
      {"K\xC3\xB6ln \xE2\x80\x94 caf\xC3\xA9.md", "non-ASCII name"},
      {"empty.md", ""},
      {"pic.bin", std::string("\x89PNG\0\x01\xFF", 7)},
      {"folder\xEF\xBF\xBD/inside.md", "a folder that is not UTF-8 is entered"},
      {"link-in.md", "bee"},
      {"Sub/large.csv", streamed},
  };
  EXPECT_EQ(got, expected);
  // Map equality would hide a name that came twice, so the counts are compared too.
  EXPECT_EQ(entries.size(), expected.size()) << "an entry came twice";

  // Walk order: the file system's order in each folder, a folder's files right after it, so
  // a sub-folder's entries never come back after a later sibling's.
  std::vector<std::string> walk;
  for (const auto& file : collect_export_files(vault_path())) walk.push_back(file.entry_name);
  // The archive's order must equal collect_export_files' order exactly, not only as a set.
  EXPECT_EQ(names_of(entries), walk);
  std::set<std::string> closed_folders;
  std::string open_folder;
  for (const auto& name : names_of(entries)) {
    // Top-level folder of an entry name: the text before the first '/', or empty for a root file.
    // "Sub/Deep/c.txt" gives "Sub" and "a.md" gives "".
    const std::string folder =
        name.substr(0, name.find('/') == std::string::npos ? 0 : name.find('/'));
    if (folder != open_folder) {
      EXPECT_FALSE(closed_folders.count(folder)) << folder << " came back after other entries";
      // Root files ("") are never closed, so files at the top may come both before and after
      // folders; only named folders must stay together.
      if (!open_folder.empty()) closed_folders.insert(open_folder);
      open_folder = folder;
    }
  }
  // Only the archive remains: the export's temporary file is gone.
  EXPECT_EQ(folder_names(cache()), std::vector<std::string>{"Notes notes.zip"});
}

// Three 1 GiB files (sparse, so they take no disk space) go through the compressor in pieces:
// the export's peak memory stays far below their size.
TEST_F(ZipExport, LargeFilesExportInBoundedMemory) {
  constexpr off_t kGibibyte = off_t{1} << 30;
  for (const char* name : {"one.bin", "two.bin", "three.bin"}) {
    // truncate grows each empty note to 1 << 30 bytes as a hole, so the file reads as zeros.
    ASSERT_EQ(::truncate(note(name, "").c_str(), kGibibyte), 0);
  }
  note("small.md", "small");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The export runs in a child so that wait4's usage reports that process's peak alone; _exit
  // skips the parent's test teardown in the child.
  if (child == 0) ::_exit(export_now().ok() ? 0 : 1);
  int status = -1;
  struct rusage usage {};
  ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // ru_maxrss is counted in KiB on Linux, so the limit is 300 MiB against 3 GiB of input.
  EXPECT_LT(usage.ru_maxrss, 300L * 1024) << "peak resident memory in KiB";

  // The recorded sizes and CRCs, against the CRC of a gibibyte of zeros. (Streamed content is
  // read back whole in the test above; inflating 3 GiB here would only cost time.)
  os::ProcessSpec launch;
  launch.program = "python3";
  // The script builds the CRC of a gibibyte of zeros from 64 chunks of 1 << 24 bytes (64 × 16 MiB
  // = 1 GiB), then prints each entry's name, size and whether its CRC matches.
  launch.arguments = {"-c", R"PY(
import sys, zipfile, zlib
zeros, crc = bytes(1 << 24), 0
for _ in range(64):
    crc = zlib.crc32(zeros, crc)
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    print(info.filename, info.file_size, info.CRC == (crc if info.file_size == 1 << 30 else zlib.crc32(b"small")))
)PY",
                      archive()};
  auto run = os::run_process(launch);
  ASSERT_TRUE(run && run->succeeded()) << (run ? run->err : run.message());
  std::vector<std::string> lines;
  std::istringstream out(run->out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  // Sorted, because archive order is the walk's order, not name order.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"one.bin 1073741824 True", "small.md 5 True",
                                      "three.bin 1073741824 True", "two.bin 1073741824 True"}));
}

// The writer keeps the archive's latest megabytes in memory and fills in each entry's header
// there; an entry whose deflated bytes outgrow that buffer has its header filled in on disk.
TEST_F(ZipExport, AnEntryLargerThanTheWritersBufferIsReadBackWhole) {
  // 12 MiB of pseudo-random bytes: deflate can barely shrink them, so the entry's deflated size
  // stays above the writer's buffer.
  std::string noise(std::size_t{12} << 20, '\0');
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (auto& byte : noise) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    byte = static_cast<char>(state >> 56);
  }
  note("a.md", "before");
  note("big.bin", noise);
  note("z.md", "after");
  auto exported = export_now();
  ASSERT_TRUE(exported.ok()) << exported.message();
  std::map<std::string, std::string> got;
  for (const auto& entry : read_back(*exported)) got[entry.name] = entry.content;
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(got["a.md"], "before");
  EXPECT_TRUE(got["big.bin"] == noise) << "the large entry differs";
  EXPECT_EQ(got["z.md"], "after");

  // The local headers, read one after another as a streaming reader would: each one's CRC and
  // sizes, filled in after its data was written, must lead to the next.
  const std::string bytes = testing::read_file(*exported);
  auto u16 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  // Both readers take little-endian values, as zip headers store them.
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  std::map<std::string, std::uint32_t> crcs;
  std::size_t at = 0;
  // Local header layout: CRC at offset 14, compressed size at 18, name length at 26, extra length
  // at 28, name at 30. The next header follows the name, the extra field and the data. Example:
  // "a.md" with no extra field and 8 deflated bytes puts the next header at 30 + 4 + 0 + 8 = 42.
  while (at + 30 <= bytes.size() && bytes.compare(at, 4, "PK\x03\x04") == 0) {
    const std::string name = bytes.substr(at + 30, u16(at + 26));
    crcs[name] = u32(at + 14);
    at += 30 + u16(at + 26) + u16(at + 28) + u32(at + 18);
  }
  ASSERT_LE(at + 4, bytes.size());
  // A size left unfilled would land the walk away from the central directory's signature, so
  // reaching it proves every header was completed.
  EXPECT_EQ(bytes.substr(at, 4), "PK\x01\x02") << "the local headers do not lead to the directory";
  // The stored CRC must equal zlib's CRC of the original bytes.
  EXPECT_EQ(crcs["big.bin"], static_cast<std::uint32_t>(crc32_z(
                                 0, reinterpret_cast<const Bytef*>(noise.data()), noise.size())));
  // Three names found means the walk got past big.bin to the entry after it.
  EXPECT_EQ(crcs.size(), 3u);
}

TEST_F(ZipExport, AHiddenVaultFolderIsExportedUnderItsOwnName) {
  root.write(".notes/a.md", "x");
  // A vault folder whose name starts with a dot is still named after itself, not the fallback.
  auto exported = export_vault_zip(root.at(".notes"), cache());
  ASSERT_TRUE(exported.ok()) << exported.message();
  EXPECT_EQ(*exported, cache() + "/.notes notes.zip");
  EXPECT_EQ(names_of(read_back(*exported)), std::vector<std::string>{"a.md"});
}

// Every file here is one the export leaves out, so nothing is exported. The older archive already
// in the cache is gone afterwards as well.
TEST_F(ZipExport, NothingToExportLeavesNoArchive) {
  note(".only-hidden.md", "x");
  note(".trash/t.md", "x");
  note("save.md.ntmp", "x");
  root.write("cache/Notes notes.zip", "an older archive");
  auto exported = export_now();
  ASSERT_FALSE(exported.ok());
  EXPECT_EQ(exported.message(), "no notes to export");
  EXPECT_TRUE(folder_names(cache()).empty()) << "no archive and no temporary file may stay";

  testing::TempDir empty;
  // A vault with no files at all gives the same message.
  exported = export_vault_zip(empty.path(), cache());
  ASSERT_FALSE(exported.ok());
  EXPECT_EQ(exported.message(), "no notes to export");
}

TEST_F(ZipExport, RefusesWhatIsNotAFolder) {
  note("a.md", "x");
  // A file, a missing path and an empty string are each refused, with the path in the message.
  for (const std::string& vault : {vault_path() + "/a.md", root.at("missing"), std::string()}) {
    auto exported = export_vault_zip(vault, cache());
    ASSERT_FALSE(exported.ok()) << vault;
    EXPECT_EQ(exported.message(), "vault is not a directory: " + vault);
  }
  EXPECT_FALSE(root.exists("cache")) << "the cache folder is made only for a real export";
}

TEST_F(ZipExport, CacheFolderAndArchiveFailuresCarryTheSystemText) {
  note("a.md", "x");
  // A file sits where the cache folder's parent should be, so creating the cache folder fails.
  root.write("blocked", "a file where the cache folder should be");
  auto exported = export_vault_zip(vault_path(), root.at("blocked/cache"));
  ASSERT_FALSE(exported.ok());
  EXPECT_EQ(exported.message().rfind("mkdir failed: ", 0), 0u) << exported.message();
  EXPECT_NE(exported.message().find("(os error "), std::string::npos) << exported.message();

  // A folder holds the archive's name: creating the archive fails with errno 21. The folder stays,
  // so the failed export removed nothing.
  root.write("cache/Notes notes.zip/in-the-way", "a folder holds the archive's name");
  exported = export_now();
  ASSERT_FALSE(exported.ok());
  EXPECT_EQ(exported.message(), "create failed: Is a directory (os error 21)");
  EXPECT_EQ(folder_names(cache()), std::vector<std::string>{"Notes notes.zip"});
}

TEST_F(ZipExport, PermissionsDenyTheArchiveAndHideUnreadableFiles) {
  note("a.md", "readable");
  note("Sub/locked.md", "unreadable");
  // The vault is under a root folder others may enter. The closed folder is not writable by the
  // unprivileged user; the cache is open to all. chmod repeats 0777 because mkdir's mode is
  // reduced by the umask.
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((vault_path() + "/Sub/locked.md").c_str(), 0), 0);
  ::mkdir(root.at("closed").c_str(), 0755);
  ::mkdir(cache().c_str(), 0777);
  ASSERT_EQ(::chmod(cache().c_str(), 0777), 0);

  const std::string vault = vault_path();
  const std::string closed = root.at("closed");
  const std::string open = cache();
  // Writing into the closed folder fails with errno 13 when the archive is created.
  EXPECT_EQ(unprivileged([&] {
              auto exported = export_vault_zip(vault, closed);
              return exported ? "exported" : exported.message();
            }),
            "create failed: Permission denied (os error 13)");
  // In the open cache the export succeeds, and locked.md, which the unprivileged user cannot read,
  // is left out rather than failing the export.
  EXPECT_EQ(unprivileged([&] {
              auto exported = export_vault_zip(vault, open);
              return exported ? *exported : exported.message();
            }),
            archive());
  EXPECT_EQ(names_of(read_back(archive())), std::vector<std::string>{"a.md"});
}

TEST_F(ZipExport, AFileOfFourGibibytesFailsTheWriteAndKeepsTheOlderArchive) {
  note("a.md", "first");
  ASSERT_TRUE(export_now().ok());
  const std::string huge = note("huge.bin", "");
  // 1 << 32 bytes is one more than a 32-bit size field can hold, so the entry cannot be written.
  // The older archive must still read back whole, and no temporary file may stay.
  ASSERT_EQ(::truncate(huge.c_str(), off_t{1} << 32), 0);  // sparse: no disk space used
  auto exported = export_now();
  ASSERT_FALSE(exported.ok());
  EXPECT_EQ(exported.message(), std::string("zip write failed: ") + kEntryTooLargeText);
  EXPECT_EQ(names_of(read_back(archive())), std::vector<std::string>{"a.md"});
  EXPECT_EQ(folder_names(cache()), std::vector<std::string>{"Notes notes.zip"});
}

// A second export replaces the first archive's content. A different vault with the same folder
// name writes to the same path and replaces it again.
TEST_F(ZipExport, ExportingAgainReplacesTheArchiveAndFolderNamesShareIt) {
  note("a.md", "first");
  ASSERT_TRUE(export_now().ok());
  note("a.md", "second");
  note("b.md", "new");
  ASSERT_TRUE(export_now().ok());
  auto entries = read_back(archive());
  std::map<std::string, std::string> got;
  for (const auto& entry : entries) got[entry.name] = entry.content;
  EXPECT_EQ(got, (std::map<std::string, std::string>{{"a.md", "second"}, {"b.md", "new"}}));

  root.write("elsewhere/Notes/other.md", "another vault, the same folder name");
  auto other = export_vault_zip(root.at("elsewhere/Notes"), cache());
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(*other, archive());
  EXPECT_EQ(names_of(read_back(archive())), std::vector<std::string>{"other.md"});
}

TEST_F(ZipExport, ConcurrentExportsEachLeaveAWholeArchive) {
  // 300 notes across 7 folders, from 0 up to 299 × 13 = 3,887 bytes each.
  for (int i = 0; i < 300; ++i) {
    note("f" + std::to_string(i % 7) + "/n" + std::to_string(i) + ".md", std::string(i * 13, 'x'));
  }
  std::vector<std::thread> threads;
  std::vector<std::string> answers(4);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    threads.emplace_back([&, i] {
      auto exported = export_now();
      answers[i] = exported ? *exported : exported.message();
    });
  }
  for (auto& thread : threads) thread.join();
  // Four exports running at once all answer the same path; the final archive is whole, with 300
  // entries, and no temporary files remain.
  for (const auto& answer : answers) EXPECT_EQ(answer, archive());
  EXPECT_EQ(read_back(archive()).size(), 300u);
  EXPECT_EQ(folder_names(cache()), std::vector<std::string>{"Notes notes.zip"});
}

TEST_F(ZipExport, MoreThan65535EntriesGetTheZip64EndRecords) {
  // 66,000 exceeds 65,535, the largest count the plain end record's 16-bit field holds. That field
  // must read 0xFFFF and the ZIP64 record must carry the real count.
  constexpr int kFiles = 66000;
  ASSERT_EQ(::mkdir(vault_path().c_str(), 0755), 0);
  for (int folder = 0; folder < 60; ++folder) {
    ASSERT_EQ(::mkdir((vault_path() + "/" + std::to_string(folder)).c_str(), 0755), 0);
  }
  for (int i = 0; i < kFiles; ++i) {
    const std::string path =
        vault_path() + "/" + std::to_string(i % 60) + "/" + std::to_string(i) + ".md";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string content = "note " + std::to_string(i);
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
  }
  auto exported = export_now();
  ASSERT_TRUE(exported.ok()) << exported.message();
  boost::json::object report;
  auto entries = read_back(*exported, &report, /*with_content=*/false);
  EXPECT_EQ(entries.size(), static_cast<std::size_t>(kFiles));
  EXPECT_EQ(report["plainCount"].as_int64(), 0xFFFF);
  ASSERT_TRUE(report["zip64Count"].is_int64()) << "no ZIP64 end record";
  EXPECT_EQ(report["zip64Count"].as_int64(), kFiles);

  // Info-ZIP's own test reads the entry count from the end records, not the directory.
  os::ProcessSpec unzip;
  unzip.program = "unzip";
  unzip.arguments = {"-tqq", *exported};
  auto tested = os::run_process(unzip);
  ASSERT_TRUE(tested.ok()) << tested.message();
  EXPECT_TRUE(tested->succeeded()) << tested->out << tested->err;
}

// Reads a whole file into a string; a file that cannot be opened gives an empty string.
std::string file_bytes(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char buffer[65536];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  ::close(fd);
  return bytes;
}

// Far more files than the threads may run ahead of the writer, so threads sleep and are woken
// all through the export, with large streamed files, files large enough that a few of them
// fill the threads' budget of bytes, and unreadable ones among them: whatever the number of
// threads, the archive comes out the same to the byte.
TEST_F(ZipExport, TheArchiveIsTheSameWhateverTheNumberOfThreads) {
  for (int i = 0; i < 3000; ++i) {
    std::string content = "note " + std::to_string(i) + "\n";
    // Each note is "note i" plus (i % 97) × 13 copies of one letter, so sizes vary up to 1,248
    // extra bytes.
    content.append(static_cast<std::size_t>(i % 97) * 13, static_cast<char>('a' + i % 26));
    note(std::to_string(i % 7) + "/" + std::to_string(i) + ".md", content);
  }
  for (int i = 0; i < 12; ++i) {
    // Twelve notes of 3 MiB plus i bytes each, so they differ and a few together fill the threads'
    // byte budget.
    note(std::to_string(i % 7) + "/budget-" + std::to_string(i) + ".md",
         std::string((std::size_t{3} << 20) + static_cast<std::size_t>(i), 'p'));
  }
  note("3/large.bin", std::string(std::size_t{5} << 20, 'L'));
  note("5/larger.bin", std::string((std::size_t{6} << 20) + 3, 'M'));
  const std::string closed = note("2/closed.md", "hidden");
  ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
  // Root reads a file even at mode 0, so the expected count depends on who runs: 3,000 + 12 + 2 +
  // closed.md gives 3,015, or 3,014 without it.
  const bool root_reads_anyway = ::access(closed.c_str(), R_OK) == 0;

  std::string first;
  for (const unsigned threads : {1u, 2u, 8u}) {
    // Each run writes to the same archive path, so the bytes are read before the next run. The
    // single-thread run is the baseline that 2 and 8 threads must match.
    auto exported = export_vault_zip(vault_path(), cache(), ExportSettings{threads});
    ASSERT_TRUE(exported.ok()) << exported.message();
    const std::string bytes = file_bytes(*exported);
    if (threads == 1) {
      first = bytes;
      const auto entries = read_back(*exported, nullptr, /*with_content=*/false);
      EXPECT_EQ(entries.size(), root_reads_anyway ? 3015u : 3014u);
    } else {
      EXPECT_EQ(bytes.size(), first.size()) << threads << " threads";
      EXPECT_TRUE(bytes == first) << threads << " threads";
    }
  }
}

// Without application folders the cache cannot be found. A missing "vault" key fails argument
// checking. With a folder root the archive lands in app/cache, and a missing vault passes the
// export's own error back.
TEST(ZipExportCommand, ResolvesTheCacheFolderThenExports) {
  testing::TempDir dir;
  dir.write("Vault/a.md", "x");
  const auto args = boost::json::serialize(boost::json::object{{"vault", dir.at("Vault")}});
  fake::FakeApp without_folders;
  EXPECT_EQ(testing::error_of(testing::call(without_folders, "vault_export_zip", args).reply),
            "no cache dir: no application folders in this test");
  EXPECT_EQ(testing::error_of(testing::call(without_folders, "vault_export_zip", "{}").reply),
            "invalid args `vault` for command `vault_export_zip`: command vault_export_zip "
            "missing required key vault");

  fake::FakeApp app;
  app.set_folder_root(dir.at("app"));
  EXPECT_EQ(testing::text_of(testing::call(app, "vault_export_zip", args).reply),
            boost::json::serialize(boost::json::value(dir.at("app/cache/Vault notes.zip"))));
  EXPECT_EQ(names_of(read_back(dir.at("app/cache/Vault notes.zip"))),
            std::vector<std::string>{"a.md"});
  const auto missing = boost::json::serialize(boost::json::object{{"vault", dir.at("Missing")}});
  EXPECT_EQ(testing::error_of(testing::call(app, "vault_export_zip", missing).reply),
            "vault is not a directory: " + dir.at("Missing"));
}

}  // namespace
}  // namespace orvane::vault
