#include "watcher/snapshot.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/os/files.hpp"
#include "vault/ignore/ignored_paths.hpp"
#include "vault/listing/listing.hpp"

namespace orvane::watcher {

namespace {

constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ull;
constexpr std::uint64_t kTicksPerSecond = 10000000ull;
// Below this many files to read, starting threads costs more than it saves.
constexpr std::size_t kParallelHashThreshold = 64;
constexpr unsigned kMostHashThreads = 4;

std::string join(const std::string& vault, const std::string& relative) {
  if (!vault.empty() && vault.back() == '/') return vault + relative;
  return vault + "/" + relative;
}

struct HashJob {
  const std::string* path;
  SnapshotEntry entry;
  std::optional<Digest> digest;
};

void hash_all(const std::string& vault, std::vector<HashJob>& jobs) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++) {
      auto digest = sha256_file(join(vault, *jobs[i].path));
      if (digest) jobs[i].digest = *digest;
    }
  };
  std::vector<std::thread> helpers;
  if (jobs.size() >= kParallelHashThreshold) {
    const unsigned wanted =
        std::clamp(std::thread::hardware_concurrency() / 2, 1u, kMostHashThreads);
    for (unsigned i = 1; i < wanted; ++i) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // fewer helpers; this thread does the rest
      }
    }
  }
  work();
  for (auto& helper : helpers) helper.join();
}

// True when path is one of the unreadable places or lies below one of them.
bool under_unreadable(const std::string& path, const std::unordered_set<std::string_view>& places) {
  if (places.count(path) > 0) return true;
  for (std::size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (places.count(std::string_view(path).substr(0, slash)) > 0) return true;
  }
  return false;
}

}  // namespace

std::uint64_t file_time_ticks(const struct timespec& time) {
  // Unsigned arithmetic: absurd times wrap instead of overflowing; only equality matters.
  return static_cast<std::uint64_t>(time.tv_sec) * kTicksPerSecond +
         static_cast<std::uint64_t>(time.tv_nsec) / 100 + kUnixEpochAsFileTime;
}

SnapshotSources default_snapshot_sources() {
  auto list = [](const std::string& vault_path) -> Result<SnapshotListing> {
    auto listing = vault::list_vault(vault_path);
    if (!listing) return listing.error();
    SnapshotListing listed;
    listed.files.reserve(listing->files.size());
    for (auto& file : listing->files) listed.files.push_back({std::move(file.path), file.ignored});
    listed.unreadable = std::move(listing->unreadable);
    return listed;
  };
  auto ignore_test = [](const std::string& vault_path) -> IgnoreTest {
    auto cache = std::make_shared<vault::IgnoreRulesCache>(vault_path);
    return
        [cache](const std::string& relative) { return vault::is_path_ignored(*cache, relative); };
  };
  auto list_part = [](const std::string& vault_path,
                      const std::string& part) -> Result<SnapshotListing> {
    // The checks of the whole listing, so a part fails as the whole would.
    struct stat info {};
    if (vault_path.find('\0') != std::string::npos || ::stat(vault_path.c_str(), &info) != 0) {
      return fail_with(vault::kVaultNotFoundLead, vault_path);
    }
    if (!S_ISDIR(info.st_mode)) return fail_with(vault::kVaultNotDirectoryLead, vault_path);
    SnapshotListing listed;
    const auto summary = vault::walk_vault_part(
        vault_path, part, vault::WalkSettings{}, [&](vault::WalkItem&& item) {
          if (item.kind == vault::WalkItemKind::file) {
            listed.files.push_back({std::move(item.path), item.ignored});
          } else if (item.kind == vault::WalkItemKind::unreadable) {
            listed.unreadable.push_back(std::move(item.path));
          }
        });
    listed.root_readable = summary.root_readable;
    return listed;
  };
  return {list, ignore_test, list_part};
}

namespace {

// The entries of one pass over what listing shows, previous's entries kept where the pass
// could not see them. previous holds what the listed place held before, and nothing else.
VaultSnapshot observe(const std::string& vault_path, SnapshotListing* listing,
                      const VaultSnapshot& previous, const SnapshotSources& sources,
                      SnapshotStats* stats) {
  std::vector<std::string> unreadable = std::move(listing->unreadable);

  VaultSnapshot snapshot;
  snapshot.reserve(listing->files.size());
  std::vector<HashJob> jobs;
  std::size_t known_paths = 0;  // listed paths that previous holds too
  for (auto& file : listing->files) {
    if (file.ignored) continue;
    auto info = os::stat_path(join(vault_path, file.path));
    if (!info) {
      unreadable.push_back(file.path);
      continue;
    }
    SnapshotEntry entry{
        static_cast<std::uint64_t>(info->st_size), file_time_ticks(info->st_mtim), {}};
    const auto known = previous.find(file.path);
    if (known != previous.end()) ++known_paths;
    if (known != previous.end() && known->second.size == entry.size &&
        known->second.modified == entry.modified) {
      entry.digest = known->second.digest;
      snapshot.insert_or_assign(std::move(file.path), entry);
    } else {
      jobs.push_back({&file.path, entry, std::nullopt});
    }
  }

  hash_all(vault_path, jobs);
  for (auto& job : jobs) {
    if (!job.digest) {
      unreadable.push_back(*job.path);
      continue;
    }
    job.entry.digest = *job.digest;
    snapshot.insert_or_assign(*job.path, job.entry);
    if (stats != nullptr) {
      ++stats->files_hashed;
      stats->bytes_hashed += job.entry.size;
    }
  }

  // Keep what this pass failed to see, so it is neither reported removed now nor added later.
  // When the pass saw every path of previous and failed nowhere, there is nothing to keep.
  if (unreadable.empty() && known_paths == previous.size()) return snapshot;
  const std::unordered_set<std::string_view> places(unreadable.begin(), unreadable.end());
  const bool vault_unreadable = places.count("") > 0;
  IgnoreTest is_ignored;
  for (const auto& [path, entry] : previous) {
    bool keep = vault_unreadable || (!places.empty() && under_unreadable(path, places));
    // A path this pass saw keeps its fresh entry; only a vanished one can have become ignored,
    // which also spares the ignore test for every unchanged file.
    if (!keep && snapshot.count(path) == 0) {
      if (!is_ignored) is_ignored = sources.ignore_test(vault_path);
      auto ignored = is_ignored(path);
      keep = !ignored || *ignored;
    }
    if (keep) snapshot.insert_or_assign(path, entry);
  }
  return snapshot;
}

}  // namespace

Result<VaultSnapshot> take_vault_snapshot(const std::string& vault_path,
                                          const VaultSnapshot& previous,
                                          const SnapshotSources& sources, SnapshotStats* stats) {
  auto listing = sources.list(vault_path);
  if (!listing) return listing.error();
  return observe(vault_path, &*listing, previous, sources, stats);
}

Result<std::optional<VaultSnapshot>> take_part_snapshot(const std::string& vault_path,
                                                        const std::string& part,
                                                        const VaultSnapshot& previous_part,
                                                        const SnapshotSources& sources,
                                                        SnapshotStats* stats) {
  auto listing = sources.list_part(vault_path, part);
  if (!listing) return listing.error();
  if (!listing->root_readable) return std::optional<VaultSnapshot>();
  return std::optional<VaultSnapshot>(
      observe(vault_path, &*listing, previous_part, sources, stats));
}

}  // namespace orvane::watcher
