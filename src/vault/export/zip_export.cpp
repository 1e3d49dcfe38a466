#include "vault/export/zip_export.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/utf8.hpp"
#include "platform/os/confined_root.hpp"
#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"
#include "vault/export/zip_export_walk.hpp"
#include "vault/export/zip_writer.hpp"
#include "vault/notes/notes.hpp"

namespace orvane::vault {

namespace {

// A plain (not ZIP64) entry records its sizes in 32 bits.
constexpr std::uint64_t kMaxEntrySize = std::uint64_t{1} << 32;
constexpr unsigned kMaxThreads = 16;
constexpr std::size_t kEntriesInFlightPerThread = 64;
// Bytes held for entries not yet written (files being read and deflated, counted before they
// are read; deflated entries waiting for the writer): a thread whose file would pass it waits.
constexpr std::size_t kBytesInFlight = std::size_t{8} << 20;
// A thread keeps its reading storage between files up to this size; a larger file's storage
// goes back once it is deflated, so a few large files do not leave every thread holding one.
constexpr std::size_t kKeptReadBytes = std::size_t{1} << 20;

struct FileId {
  dev_t device;
  ino_t inode;
};

// Files from this size on are not read whole by the threads but streamed through the
// compressor by the writer in pieces, so the export's memory stays bounded whatever the sizes.
constexpr std::uint64_t kStreamedFileBytes = std::uint64_t{4} << 20;
constexpr std::size_t kStreamPieceBytes = std::size_t{1} << 20;

enum class Prepared { kReady, kSkipped, kTooLarge, kStreamed };

struct PreparedEntry {
  Prepared state = Prepared::kSkipped;
  DeflatedEntry entry;
};

// The file opened for reading beneath the vault: through a link only when the walk took it as
// one, else with no link followed at all.
os::Opened open_export_file(const os::ConfinedRoot& root, const ExportFile& file) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
  return file.via_link ? root.open(file.relative, kFlags)
                       : root.open_no_links(file.relative, kFlags);
}

bool is_own_file(const struct stat& info, const std::vector<FileId>& own_files) {
  for (const auto& own : own_files) {
    if (own.device == info.st_dev && own.inode == info.st_ino) return true;
  }
  return false;
}

// A file opened for reading whole, or why it is not: a file that cannot be read is skipped, as
// is the archive being written (when the cache folder lies inside the vault); a large one is
// left for the writer to stream.
struct OpenedFile {
  Prepared state = Prepared::kSkipped;
  os::Opened opened;
  std::size_t size = 0;  // when kReady: the size fstat gave
};

OpenedFile open_whole_file(const os::ConfinedRoot& root, const ExportFile& file,
                           const std::vector<FileId>& own_files) {
  OpenedFile result;
  result.opened = open_export_file(root, file);
  if (!result.opened.ok()) return result;
  struct stat info {};
  if (::fstat(result.opened.fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return result;
  if (is_own_file(info, own_files)) return result;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size >= kMaxEntrySize) {
    result.state = Prepared::kTooLarge;
  } else if (size >= kStreamedFileBytes) {
    result.state = Prepared::kStreamed;
  } else {
    result.state = Prepared::kReady;
    result.size = static_cast<std::size_t>(size);
  }
  return result;
}

// Reads the opened file into bytes: one allocation of the size fstat gave; what is appended
// meanwhile is not read. Skipped when a read fails.
Prepared read_whole_file(const OpenedFile& file, std::string& bytes) {
  bytes.resize(file.size);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(file.opened.fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Prepared::kSkipped;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return Prepared::kReady;
}

// What a file of this size holds while it is read and deflated: its bytes and room for its
// deflated form, which is never much larger.
std::size_t held_while_deflated(std::size_t size) { return 2 * size + 64; }

// Reads and deflates the files on several threads while the archive is written in walk
// order. Entry i is handed to the writer once it is ready; a thread runs at most a window of
// entries, and a budget of bytes, ahead of the writer, which bounds the memory held: a file is
// opened and its size taken first, and its bytes and deflated room are counted against the
// budget before it is read, so threads never hold more than the budget between them, whatever
// the files' sizes. The entry the writer waits for is always let through, so a large file
// cannot stall the rest.
//
// Design note: a vault is mostly small notes, so handing over one entry must cost next to
// nothing. Entries are claimed with one atomic add and published through a per-slot flag;
// a lock and a wake-up are paid only when a side actually has to sleep. Each thread sleeps on
// its own condition and posts the entry it waits for, so taking an entry wakes only the
// threads that entry lets go on (usually one), never every sleeper.
class ParallelDeflate {
 public:
  ParallelDeflate(const os::ConfinedRoot& root, const std::vector<ExportFile>& files,
                  std::vector<FileId> own_files, unsigned threads_wanted)
      : root_(root), files_(files), own_files_(std::move(own_files)) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned wanted = threads_wanted == 0 ? cores : threads_wanted;
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(
        std::min(wanted, kMaxThreads), std::max<std::size_t>(1, files.size())));
    window_ = std::size_t{threads} * kEntriesInFlightPerThread;
    slots_ = std::make_unique<Slot[]>(window_);
    sleepers_ = std::make_unique<Sleeper[]>(threads);
    sleeper_count_ = threads;
    for (unsigned i = 0; i < threads; ++i) {
      threads_.emplace_back([this, i] { work(sleepers_[i]); });
    }
  }

  ~ParallelDeflate() {
    stopping_.store(true);
    for (std::size_t i = 0; i < sleeper_count_; ++i) {
      std::lock_guard lock(sleepers_[i].mutex);
      sleepers_[i].wake.notify_one();
    }
    for (auto& thread : threads_) thread.join();
  }

  ParallelDeflate(const ParallelDeflate&) = delete;
  ParallelDeflate& operator=(const ParallelDeflate&) = delete;

  // Entry index, which must be asked for in order 0, 1, 2, ...
  PreparedEntry take(std::size_t index) {
    Slot& slot = slots_[index % window_];
    if (!slot.ready.load()) {
      std::unique_lock lock(writer_mutex_);
      writer_waiting_.store(true);
      writer_wake_.wait(lock, [&] { return slot.ready.load(); });
      writer_waiting_.store(false);
    }
    PreparedEntry entry = std::move(slot.entry);
    slot.entry = PreparedEntry();
    slot.ready.store(false, std::memory_order_relaxed);
    bytes_in_flight_.fetch_sub(entry.entry.data.size());
    // Sequentially consistent stores and loads on both sides: either this sees the entry a
    // thread posted before sleeping, or that thread sees the new count before it sleeps.
    taken_.store(index + 1);
    for (std::size_t i = 0; i < sleeper_count_; ++i) {
      Sleeper& sleeper = sleepers_[i];
      const std::size_t waits_for = sleeper.waits_for.load();
      if (waits_for != kNotWaiting && may_start(waits_for, sleeper.wants.load())) {
        std::lock_guard lock(sleeper.mutex);
        sleeper.wake.notify_one();
      }
    }
    return entry;
  }

 private:
  static constexpr std::size_t kNotWaiting = static_cast<std::size_t>(-1);

  struct Slot {
    std::atomic<bool> ready{false};
    PreparedEntry entry;
  };

  // One per thread, each on its own cache line so posting a wait does not slow the others.
  struct alignas(64) Sleeper {
    std::atomic<std::size_t> waits_for{kNotWaiting};
    std::atomic<std::size_t> wants{0};  // the bytes that entry is to hold, posted before it
    std::mutex mutex;
    std::condition_variable wake;
  };

  // Whether entry index, to hold wants bytes, may start now.
  bool may_start(std::size_t index, std::size_t wants) const {
    const std::size_t taken = taken_.load();
    if (index >= taken + window_) return false;
    return index == taken || bytes_in_flight_.load() + wants <= kBytesInFlight;
  }

  // Starts entry index when it may, counting its bytes against the budget in the same step, so
  // threads starting together never pass the budget between them.
  bool try_start(std::size_t index, std::size_t wants) {
    const std::size_t taken = taken_.load();
    if (index >= taken + window_) return false;
    if (index == taken) {
      bytes_in_flight_.fetch_add(wants);
      return true;
    }
    std::size_t held = bytes_in_flight_.load();
    do {
      if (held + wants > kBytesInFlight) return false;
    } while (!bytes_in_flight_.compare_exchange_weak(held, held + wants));
    return true;
  }

  void work(Sleeper& me) {
    EntryDeflater deflater;
    std::string bytes;
    for (;;) {
      const std::size_t index = claimed_.fetch_add(1);
      if (index >= files_.size()) return;
      OpenedFile file = open_whole_file(root_, files_[index], own_files_);
      const std::size_t wants = file.state == Prepared::kReady ? held_while_deflated(file.size) : 0;
      if (!try_start(index, wants)) {
        std::unique_lock lock(me.mutex);
        me.wants.store(wants);
        me.waits_for.store(index);
        me.wake.wait(lock, [&] { return stopping_.load() || try_start(index, wants); });
        me.waits_for.store(kNotWaiting);
      }
      if (stopping_.load()) return;
      PreparedEntry prepared;
      prepared.state = file.state;
      if (file.state == Prepared::kReady) {
        prepared.state = read_whole_file(file, bytes);
        file.opened = os::Opened();
        if (prepared.state == Prepared::kReady) prepared.entry = deflater.deflate(bytes);
      }
      // From here the entry holds only its deflated bytes.
      bytes_in_flight_.fetch_add(prepared.entry.data.size());
      bytes_in_flight_.fetch_sub(wants);
      if (bytes.capacity() > kKeptReadBytes) std::string().swap(bytes);
      Slot& slot = slots_[index % window_];
      slot.entry = std::move(prepared);
      slot.ready.store(true);
      if (writer_waiting_.load()) {
        std::lock_guard lock(writer_mutex_);
        writer_wake_.notify_one();
      }
    }
  }

  const os::ConfinedRoot& root_;
  const std::vector<ExportFile>& files_;
  const std::vector<FileId> own_files_;
  std::size_t window_ = 1;
  std::unique_ptr<Slot[]> slots_;
  std::unique_ptr<Sleeper[]> sleepers_;
  std::size_t sleeper_count_ = 0;
  std::atomic<std::size_t> claimed_{0};
  std::atomic<std::size_t> taken_{0};
  std::atomic<std::size_t> bytes_in_flight_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> writer_waiting_{false};
  std::mutex writer_mutex_;
  std::condition_variable writer_wake_;  // the writer, waiting for its next entry
  std::vector<std::thread> threads_;
};

bool is_folder(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return false;
  struct stat info {};
  return ::stat(std::string(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A new file beside target, created exclusively so two exports never share it.
Result<std::string> create_temporary_beside(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0;; ++attempt) {
    const std::string path =
        target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.valid()) return path;
    if (errno != EEXIST || attempt == 100) return fail(os::last_error_text());
  }
}

std::optional<FileId> file_id(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

// Streams a large file into the entry already started, a piece at a time.
Result<void> stream_entry(ZipWriter& zip, StreamDeflater& deflater, int fd) {
  std::string piece(kStreamPieceBytes, '\0');
  deflater.reset();
  for (;;) {
    const ssize_t got = ::read(fd, piece.data(), piece.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail_with(kZipWriteFailedLead, os::last_error_text());
    }
    const bool last = got == 0;
    if (deflater.size() + static_cast<std::uint64_t>(got) >= kMaxEntrySize) {
      return fail_with(kZipWriteFailedLead, kEntryTooLargeText);  // it grew meanwhile
    }
    const std::string_view out =
        deflater.feed(std::string_view(piece.data(), static_cast<std::size_t>(got)), last);
    if (auto wrote = zip.write_raw(out); !wrote) {
      return fail_with(kZipWriteFailedLead, wrote.message());
    }
    if (last) break;
  }
  if (auto closed = zip.close_entry(deflater.size(), deflater.crc32()); !closed) {
    return fail_with(kZipWriteFailedLead, closed.message());
  }
  return {};
}

// Writes every file of the walk that can be read; answers how many went in.
Result<std::size_t> write_entries(ZipWriter& zip, const os::ConfinedRoot& root,
                                  const std::vector<ExportFile>& files,
                                  const std::vector<FileId>& own_files, unsigned threads) {
  ParallelDeflate deflate(root, files, own_files, threads);
  StreamDeflater streamer;
  std::size_t count = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    PreparedEntry prepared = deflate.take(i);
    if (prepared.state == Prepared::kSkipped) continue;
    os::Opened streamed;
    if (prepared.state == Prepared::kStreamed) {
      // Opened again here; gone or changed meanwhile, it is passed over like any unreadable file.
      streamed = open_export_file(root, files[i]);
      struct stat info {};
      if (!streamed.ok() || ::fstat(streamed.fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
          is_own_file(info, own_files)) {
        continue;
      }
    }
    if (auto started = zip.start_entry(files[i].entry_name); !started) {
      return fail_with(kZipFailedLead, started.message());
    }
    if (prepared.state == Prepared::kTooLarge) {
      return fail_with(kZipWriteFailedLead, kEntryTooLargeText);
    }
    if (prepared.state == Prepared::kStreamed) {
      if (auto wrote = stream_entry(zip, streamer, streamed.fd.get()); !wrote) return wrote.error();
    } else if (auto wrote = zip.write_entry(prepared.entry); !wrote) {
      return fail_with(kZipWriteFailedLead, wrote.message());
    }
    ++count;
  }
  return count;
}

}  // namespace

std::string archive_file_name(std::string_view vault) {
  // The last component that names something: "a/b/" and "a/b/." both name b.
  std::string_view name;
  std::size_t end = vault.size();
  while (end > 0) {
    const auto slash = vault.find_last_of('/', end - 1);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view part = vault.substr(start, end - start);
    if (!part.empty() && part != ".") {
      name = part;
      break;
    }
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  if (name.empty() || name == ".." || !is_valid_utf8(name)) name = kUnnamedVaultName;
  return std::string(name) + kArchiveNameSuffix;
}

Result<std::string> export_vault_zip(std::string_view vault, std::string_view cache_dir) {
  return export_vault_zip(vault, cache_dir, ExportSettings{});
}

Result<std::string> export_vault_zip(std::string_view vault, std::string_view cache_dir,
                                     const ExportSettings& settings) {
  if (!is_folder(vault)) return fail_with(kVaultNotDirectoryLead, vault);
  if (cache_dir.empty()) return fail_with(kMkdirFailedLead, os::system_error_text(ENOENT));
  const std::string cache(cache_dir);
  if (auto made = os::create_folders(cache); !made) {
    return fail_with(kMkdirFailedLead, made.message());
  }
  const std::string target = (cache.back() == '/' ? cache : cache + "/") + archive_file_name(vault);

  auto temporary = create_temporary_beside(target);
  if (!temporary) return fail_with(kCreateFailedLead, temporary.message());
  std::vector<FileId> own_files;
  for (const std::string& path : {*temporary, target}) {
    if (auto id = file_id(path)) own_files.push_back(*id);
  }
  auto discard = [&] { ::unlink(temporary->c_str()); };

  ZipWriter zip;
  if (auto opened = zip.open(*temporary); !opened) {
    discard();
    return fail_with(kCreateFailedLead, opened.message());
  }
  auto root = os::ConfinedRoot::open(vault);
  if (!root) {
    discard();
    return fail_with(kVaultNotDirectoryLead, vault);
  }
  const auto files = collect_export_files(*root);
  auto count = write_entries(zip, *root, files, own_files, settings.threads);
  if (!count) {
    discard();
    return count.error();
  }
  if (auto finished = zip.finish(); !finished) {
    discard();
    return fail_with(kZipFinishFailedLead, finished.message());
  }
  if (*count == 0) {
    // Nothing went in: no archive stays under the name, not even an older one.
    discard();
    ::unlink(target.c_str());
    return fail(kNoNotesToExportText);
  }
  if (::rename(temporary->c_str(), target.c_str()) != 0) {
    const std::string text = os::last_error_text();
    discard();
    return fail_with(kCreateFailedLead, text);
  }
  return utf8_lossy(target);
}

}  // namespace orvane::vault
