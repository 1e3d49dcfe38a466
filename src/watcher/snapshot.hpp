// What the change thread knows of a vault between batches: every observed file with its size,
// last-write time and content digest.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/result.hpp"
#include "watcher/file_digest.hpp"

namespace orvane::watcher {

struct SnapshotEntry {
  std::uint64_t size = 0;
  // Last-write time as a file time: 100-nanosecond ticks since 1601-01-01 UTC.
  std::uint64_t modified = 0;
  Digest digest{};
  bool operator==(const SnapshotEntry&) const = default;
};

// Vault-relative path -> entry.
using VaultSnapshot = std::unordered_map<std::string, SnapshotEntry>;

// What a pass needs of the vault listing: each file's path and ignored flag, and the places
// that could not be read ("" for the vault folder itself).
struct ListedFile {
  std::string path;  // vault-relative, '/' separators
  bool ignored = false;
};

struct SnapshotListing {
  std::vector<ListedFile> files;
  std::vector<std::string> unreadable;
  bool root_readable = true;  // false: the vault folder could not be opened
};

// Whether a vault-relative path is ignored now; a failure counts as ignored.
using IgnoreTest = std::function<Result<bool>(const std::string& relative)>;

// What a pass reads besides the files themselves: the vault's files, and an ignore test made
// once per pass (so its rules are read once for the whole pass).
struct SnapshotSources {
  std::function<Result<SnapshotListing>(const std::string& vault_path)> list;
  std::function<IgnoreTest(const std::string& vault_path)> ignore_test;
  // The listing's files and unreadable places at one part of the vault (a vault-relative
  // path) and below it, as the whole listing would give them there.
  std::function<Result<SnapshotListing>(const std::string& vault_path, const std::string& part)>
      list_part;
};

// The vault listing (of the whole vault or of one part), and the .gitignore test of
// vault-relative paths with one rules cache per pass, rooted at the vault path as given.
SnapshotSources default_snapshot_sources();

struct SnapshotStats {
  std::size_t files_hashed = 0;
  std::uint64_t bytes_hashed = 0;
};

// Lists and digests the vault. A file whose size and last-write time match its entry in
// previous keeps that digest unread. Entries of previous that this pass could not observe (the
// vault folder unreadable, the file or a folder above it unreadable, or the file now ignored)
// are carried over unchanged. Fails with the listing's text.
Result<VaultSnapshot> take_vault_snapshot(
    const std::string& vault_path, const VaultSnapshot& previous,
    const SnapshotSources& sources = default_snapshot_sources(), SnapshotStats* stats = nullptr);

// The entries a whole snapshot would hold at part and below it, given previous's entries
// there (previous_part, which holds nothing else). Nothing (no value) when the vault folder
// cannot be opened now: then only a whole snapshot says what to keep. Fails with the
// listing's text.
Result<std::optional<VaultSnapshot>> take_part_snapshot(const std::string& vault_path,
                                                        const std::string& part,
                                                        const VaultSnapshot& previous_part,
                                                        const SnapshotSources& sources,
                                                        SnapshotStats* stats = nullptr);

// A timespec as file-time ticks, at full 100-nanosecond precision.
std::uint64_t file_time_ticks(const struct timespec& time);

}  // namespace orvane::watcher
