#include "vault/search/search.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/os/confined_root.hpp"
#include "platform/os/files.hpp"
#include "vault/listing/listing.hpp"
#include "vault/search/search_text.hpp"

namespace orvane::vault {

namespace {

// Files per run a reader takes at a time: small, so a search that ends after a few dozen
// files reads few more than that.
constexpr std::size_t kRunFiles = 16;

std::string_view file_name_of(std::string_view path) { return path.substr(path.rfind('/') + 1); }

bool is_candidate(bool ignored, std::uint64_t size) {
  return !ignored && size <= kMaxSearchedFileBytes;
}

// No link is followed: the listing never lists one, so a link met now is not the listed file.
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;

// Room for one file of the largest size searched, mapped once and never zero-filled by us, so
// a page of it costs memory only once a file's bytes land on it; one byte more than that size,
// so a file read whole ends with a read that answers nothing, and one that has grown past it
// fills the room.
class FileStorage {
 public:
  static constexpr std::size_t kBytes = kMaxSearchedFileBytes + 1;

  FileStorage() = default;
  FileStorage(const FileStorage&) = delete;
  FileStorage& operator=(const FileStorage&) = delete;
  ~FileStorage() {
    if (bytes_ != nullptr) ::munmap(bytes_, kBytes);
  }

  // Nothing when it cannot be mapped.
  char* bytes() {
    if (bytes_ == nullptr) {
      void* mapped =
          ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (mapped != MAP_FAILED) bytes_ = static_cast<char*>(mapped);
    }
    return bytes_;
  }

 private:
  char* bytes_ = nullptr;
};

// The storage for files listed larger than most notes, which the readers of one search use one
// at a time: its pages stay from one large file to the next, and the readers never hold more
// than one such file at once.
struct LargeFileStorage {
  std::mutex turn;
  FileStorage storage;  // used only while turn is held
};

// Reads whole files, one reader per thread, into storage it keeps from one file to the next. A
// file listed larger than kKeptBytes goes into the search's large-file storage instead. A file
// that has grown since it was listed may still land past kKeptBytes in the reader's own
// storage: those pages go back to the system once it is done with.
class FileReader {
 public:
  static constexpr std::size_t kKeptBytes = 256 * 1024;  // page-aligned

  explicit FileReader(LargeFileStorage& large) : large_(large) {}
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // The file's bytes, or nothing when it cannot be opened or read, or has grown past the
  // largest size searched since it was listed. Opened without waiting, so a FIFO put in a
  // file's place never blocks the search; the size cap bounds whatever else took its place.
  std::optional<std::string_view> read(os::UniqueFd fd, std::uint64_t listed_size) {
    done();
    if (!fd.valid()) return std::nullopt;
    const bool large = listed_size > kKeptBytes;
    if (large) holding_ = std::unique_lock(large_.turn);
    char* room = large ? large_.storage.bytes() : own_.bytes();
    if (room == nullptr) return std::nullopt;
    std::size_t filled = 0;
    bool failed = false;
    while (filled < FileStorage::kBytes) {
      const ssize_t got = ::read(fd.get(), room + filled, FileStorage::kBytes - filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        failed = true;
        break;
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    if (!large) touched_ = std::max(touched_, filled);
    if (failed || filled > kMaxSearchedFileBytes) return std::nullopt;
    return std::string_view(room, filled);
  }

  // The last file's bytes are no longer looked at: the large-file storage is free for the
  // next reader, and the own storage's pages past kKeptBytes go back now.
  void done() {
    if (touched_ > kKeptBytes) {
      ::madvise(own_.bytes() + kKeptBytes, touched_ - kKeptBytes, MADV_DONTNEED);
      touched_ = kKeptBytes;
    }
    if (holding_.owns_lock()) holding_.unlock();
  }

 private:
  LargeFileStorage& large_;
  std::unique_lock<std::mutex> holding_;
  FileStorage own_;
  std::size_t touched_ = 0;  // how far reads have written into own_ since the last release
};

// What one thread needs to test files: kept between files and handed from thread to thread.
struct Tester {
  Tester(const std::string& needle, LargeFileStorage& large_files)
      : matcher(needle), reader(large_files) {}
  TextMatcher matcher;
  FileReader reader;
};

// Tests files while the walk is still finding them, each through its open folder. Most
// searches for a rare word read every file, and this way that reading overlaps the walk. Once
// 50 hits turn up here the needle is common: the early reading stops, and the files are tested
// again in listing order, where the search stops after the first 50.
//
// A folder's files are taken one at a time, and a thread done with its own folder's files
// takes those of folders other threads are still reading (opened by path beneath the vault,
// as their folders are open only in their own threads) before it goes back to the walk. So a
// folder of large notes is read by every thread that has nothing else to do, instead of
// holding the end of the search while the others wait.
class EarlyReading {
 public:
  EarlyReading(const std::string& needle, const os::ConfinedRoot* root, LargeFileStorage& large)
      : needle_(needle), root_(root), large_files_(large) {}

  void folder(int folder_fd, std::span<const FoundFile> files) {
    if (abandoned_.load(std::memory_order_relaxed)) return;
    std::unique_ptr<Tester> tester = take_tester();
    auto own = std::make_shared<OpenFolder>(files);
    if (root_ != nullptr) {
      std::lock_guard lock(mutex_);
      open_folders_.push_back(own);
    }
    std::size_t tested = 0;
    while (const FoundFile* file = claim(*own)) {
      if (is_candidate(file->ignored, file->size)) {
        ++tested;
        test(*tester, *file, os::UniqueFd(::openat(folder_fd, file->name.data(), kFileFlags)));
      }
      own->finish();
    }
    if (root_ != nullptr) {
      while (std::shared_ptr<OpenFolder> other = folder_to_help()) {
        while (const FoundFile* file = claim(*other)) {
          if (is_candidate(file->ignored, file->size)) {
            ++tested;
            test(*tester, *file, std::move(root_->open_no_links(file->path, kFileFlags).fd));
          }
          other->finish();
        }
      }
      std::lock_guard lock(mutex_);
      std::erase(open_folders_, own);
    }
    // The files' names and paths are the walk's, lent for this call only: every file another
    // thread took from this folder is done with before it returns.
    own->close_and_wait();
    tested_.fetch_add(tested, std::memory_order_relaxed);
    give_back(std::move(tester));
  }

  // The answer, when every candidate was tested here; nothing when the early reading stopped.
  std::optional<std::vector<SearchHit>> answer(
      const std::vector<const VaultFileEntry*>& candidates) {
    if (abandoned_.load() || tested_.load() != candidates.size()) return std::nullopt;
    // Fewer than 50 hits: all of them, in listing order. Only files listed with the time of a
    // hit can be one, which spares a path lookup for nearly every file.
    std::unordered_set<std::uint64_t> times;
    std::unordered_map<std::string_view, Found*> by_path;
    for (auto& found : hits_) {
      times.insert(found.modified);
      by_path.emplace(found.path, &found);
    }
    std::vector<SearchHit> hits;
    for (const VaultFileEntry* file : candidates) {
      if (hits.size() == hits_.size()) break;
      if (times.count(file->modified) == 0) continue;
      const auto at = by_path.find(file->path);
      if (at == by_path.end()) continue;
      hits.push_back(SearchHit{file->path, std::move(at->second->hit.title),
                               std::move(at->second->hit.snippet)});
    }
    return hits;
  }

 private:
  struct Found {
    std::string path;
    std::uint64_t modified;
    TextHit hit;
  };

  // One folder's files, handed out one at a time to whichever thread asks next.
  class OpenFolder {
   public:
    explicit OpenFolder(std::span<const FoundFile> files) : files_(files) {}
    // The next file to test, or nothing once every file was handed out (or the folder closed).
    const FoundFile* claim() {
      const std::size_t index = next_.fetch_add(1);
      return index < files_.size() ? &files_[index] : nullptr;
    }
    // A claimed file is done with.
    void finish() {
      finished_.fetch_add(1);
      finished_.notify_all();
    }
    bool has_unclaimed() const { return next_.load(std::memory_order_relaxed) < files_.size(); }
    // Hands out no more files, then waits until those handed out are done with.
    void close_and_wait() {
      const std::size_t claimed = std::min(next_.exchange(files_.size()), files_.size());
      for (std::size_t done = finished_.load(); done != claimed; done = finished_.load())
        finished_.wait(done);
    }

   private:
    std::span<const FoundFile> files_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> finished_{0};
  };

  // The folder's next file, or nothing once the early reading has stopped.
  const FoundFile* claim(OpenFolder& folder) const {
    return abandoned_.load(std::memory_order_relaxed) ? nullptr : folder.claim();
  }

  // Tests a candidate file opened as fd; a hit is kept.
  void test(Tester& tester, const FoundFile& file, os::UniqueFd fd) {
    const auto text = tester.reader.read(std::move(fd), file.size);
    std::optional<TextHit> hit;
    if (text) hit = tester.matcher.match(file.name, *text);
    // Let go of the large files' turn now: this thread may wait for others before it reads again.
    tester.reader.done();
    if (!hit) return;
    std::lock_guard lock(mutex_);
    hits_.push_back(Found{std::string(file.path), file.modified, std::move(*hit)});
    if (hits_.size() >= kMaxSearchHits) abandoned_.store(true, std::memory_order_relaxed);
  }

  std::shared_ptr<OpenFolder> folder_to_help() {
    if (abandoned_.load(std::memory_order_relaxed)) return nullptr;
    std::lock_guard lock(mutex_);
    for (const auto& folder : open_folders_) {
      if (folder->has_unclaimed()) return folder;
    }
    return nullptr;
  }

  std::unique_ptr<Tester> take_tester() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        auto tester = std::move(idle_.back());
        idle_.pop_back();
        return tester;
      }
    }
    return std::make_unique<Tester>(needle_, large_files_);
  }

  void give_back(std::unique_ptr<Tester> tester) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(tester));
  }

  const std::string& needle_;
  const os::ConfinedRoot* root_;  // none: each thread reads its own folder's files only
  std::atomic<bool> abandoned_{false};
  std::atomic<std::size_t> tested_{0};
  std::mutex mutex_;
  std::vector<Found> hits_;
  std::vector<std::shared_ptr<OpenFolder>> open_folders_;
  LargeFileStorage& large_files_;
  std::vector<std::unique_ptr<Tester>> idle_;
};

// Tests the files in listing order on several threads and keeps the first 50 hits.
class OrderedSearch {
 public:
  OrderedSearch(const std::vector<const VaultFileEntry*>& files, const os::ConfinedRoot& root,
                const std::string& needle, LargeFileStorage& large)
      : files_(files),
        root_(root),
        needle_(needle),
        large_files_(large),
        runs_((files.size() + kRunFiles - 1) / kRunFiles) {}

  std::vector<SearchHit> run(unsigned threads) {
    std::vector<std::thread> helpers;
    const auto wanted = static_cast<unsigned>(std::min<std::size_t>(threads, runs_.size()));
    for (unsigned i = 1; i < wanted; ++i) {
      try {
        helpers.emplace_back([this] {
          os::use_own_descriptor_table();
          work();
        });
      } catch (const std::system_error&) {
        break;  // fewer readers only make the search slower
      }
    }
    work();
    for (auto& helper : helpers) helper.join();

    std::vector<SearchHit> hits;
    for (auto& run : runs_) {
      for (auto& [index, hit] : run.hits) {
        if (hits.size() == kMaxSearchHits) return hits;
        hits.push_back(
            SearchHit{files_[index]->path, std::move(hit.title), std::move(hit.snippet)});
      }
    }
    return hits;
  }

 private:
  struct Run {
    std::vector<std::pair<std::size_t, TextHit>> hits;
    bool done = false;
  };

  void work() {
    Tester tester(needle_, large_files_);
    for (;;) {
      const std::size_t run_index = next_run_.fetch_add(1);
      if (run_index >= runs_.size() || enough_.load(std::memory_order_relaxed)) return;
      std::vector<std::pair<std::size_t, TextHit>> hits;
      const std::size_t end = std::min(files_.size(), (run_index + 1) * kRunFiles);
      for (std::size_t i = run_index * kRunFiles; i < end; ++i) {
        // Every run not yet finished lies after the 50 hits already found.
        if (enough_.load(std::memory_order_relaxed)) return;
        const VaultFileEntry& file = *files_[i];
        const auto text =
            tester.reader.read(std::move(root_.open_no_links(file.path, kFileFlags).fd), file.size);
        if (!text) continue;
        auto hit = tester.matcher.match(file_name_of(file.path), *text);
        tester.reader.done();
        if (hit) hits.emplace_back(i, std::move(*hit));
      }
      finish(run_index, std::move(hits));
    }
  }

  void finish(std::size_t run_index, std::vector<std::pair<std::size_t, TextHit>> hits) {
    std::lock_guard lock(mutex_);
    runs_[run_index].hits = std::move(hits);
    runs_[run_index].done = true;
    while (finished_runs_ < runs_.size() && runs_[finished_runs_].done) {
      hits_in_finished_ += runs_[finished_runs_].hits.size();
      ++finished_runs_;
    }
    if (hits_in_finished_ >= kMaxSearchHits) enough_.store(true, std::memory_order_relaxed);
  }

  const std::vector<const VaultFileEntry*>& files_;
  const os::ConfinedRoot& root_;
  const std::string& needle_;
  LargeFileStorage& large_files_;
  std::vector<Run> runs_;
  std::atomic<std::size_t> next_run_{0};
  std::atomic<bool> enough_{false};
  std::mutex mutex_;
  std::size_t finished_runs_ = 0;  // runs done from the start of the list, without a gap
  std::size_t hits_in_finished_ = 0;
};

unsigned reader_count(unsigned asked) {
  if (asked != 0) return asked;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWalkThreads);
}

}  // namespace

Result<std::vector<SearchHit>> search_vault(std::string_view vault, std::string_view query) {
  return search_vault(vault, query, SearchSettings{});
}

Result<std::vector<SearchHit>> search_vault(std::string_view vault, std::string_view query,
                                            const SearchSettings& settings) {
  // A NUL would cut the path short and name some other folder.
  struct stat info {};
  if (vault.find('\0') != std::string_view::npos ||
      ::stat(std::string(vault).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return fail_with(kVaultNotDirectoryLead, vault);
  }
  const std::string needle = search_needle(query);
  if (needle.empty()) return std::vector<SearchHit>{};

  // Files are opened below the vault folder itself; O_PATH needs no right to read it. Opened
  // before the walk starts its threads, whose descriptor tables are copies of this one's.
  auto root = os::ConfinedRoot::open(vault);
  LargeFileStorage large_files;  // outlives every reader of this search
  EarlyReading early(needle, root ? &*root : nullptr, large_files);
  WalkSettings walk = settings.walk;
  if (settings.read_while_walking) {
    walk.on_folder_files = [&early](int folder_fd, std::span<const FoundFile> files) {
      early.folder(folder_fd, files);
    };
  }
  auto listing = list_vault(vault, walk);
  if (!listing) return listing.error();
  std::vector<const VaultFileEntry*> candidates;
  candidates.reserve(listing->files.size());
  for (const auto& file : listing->files) {
    if (is_candidate(file.ignored, file.size)) candidates.push_back(&file);
  }
  if (settings.read_while_walking) {
    if (auto answer = early.answer(candidates)) return std::move(*answer);
  }

  if (!root || candidates.empty()) return std::vector<SearchHit>{};
  OrderedSearch search(candidates, *root, needle, large_files);
  return search.run(reader_count(settings.threads));
}

boost::json::value to_json(const std::vector<SearchHit>& hits) {
  boost::json::array array;
  array.reserve(hits.size());
  for (const auto& hit : hits) {
    boost::json::object& object = array.emplace_back(boost::json::object_kind).get_object();
    object.reserve(3);
    object.emplace("path", hit.path);
    object.emplace("title", hit.title);
    object.emplace("snippet", hit.snippet);
  }
  return array;
}

}  // namespace orvane::vault
