#include "vault/zip_export.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/utf8.hpp"
#include "common/utf8_lossy.hpp"
#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"
#include "vault/notes.hpp"
#include "vault/zip_export_walk.hpp"
#include "vault/zip_writer.hpp"

namespace orvane::vault {

namespace {

// A plain (not ZIP64) entry records its sizes in 32 bits.
constexpr std::uint64_t kMaxEntrySize = std::uint64_t{1} << 32;
constexpr unsigned kMaxThreads = 16;
constexpr std::size_t kEntriesInFlightPerThread = 4;

struct FileId {
  dev_t device;
  ino_t inode;
};

enum class Prepared { kReady, kSkipped, kTooLarge };

struct PreparedEntry {
  Prepared state = Prepared::kSkipped;
  DeflatedEntry entry;
};

// Reads the whole file, or answers why not. A file that cannot be read is skipped, as is
// the archive being written (when the cache folder lies inside the vault).
Prepared read_whole_file(const ExportFile& file, const std::vector<FileId>& own_files,
                         std::string& bytes) {
  // No link is followed here: the walk already chose what a link may stand for.
  os::UniqueFd fd(
      ::open(file.read_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return Prepared::kSkipped;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return Prepared::kSkipped;
  for (const auto& own : own_files) {
    if (own.device == info.st_dev && own.inode == info.st_ino) return Prepared::kSkipped;
  }
  if (static_cast<std::uint64_t>(info.st_size) >= kMaxEntrySize) return Prepared::kTooLarge;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() + 65536);  // it grew meanwhile
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Prepared::kSkipped;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
    if (filled >= kMaxEntrySize) return Prepared::kTooLarge;
  }
  bytes.resize(filled);
  return Prepared::kReady;
}

// Reads and deflates the files on several threads while the archive is written in walk
// order: entry i is handed out only once it is ready, and no thread runs more than a small
// window ahead of the writer, which bounds the memory held.
class ParallelDeflate {
 public:
  ParallelDeflate(const std::vector<ExportFile>& files, std::vector<FileId> own_files)
      : files_(files), own_files_(std::move(own_files)) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto threads = static_cast<unsigned>(
        std::min<std::size_t>(std::min(cores, kMaxThreads), std::max<std::size_t>(1, files.size())));
    window_ = threads * kEntriesInFlightPerThread;
    slots_.resize(window_);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }

  ~ParallelDeflate() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    space_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

  ParallelDeflate(const ParallelDeflate&) = delete;
  ParallelDeflate& operator=(const ParallelDeflate&) = delete;

  // Entry index, which must be asked for in order 0, 1, 2, ...
  PreparedEntry take(std::size_t index) {
    std::unique_lock lock(mutex_);
    auto& slot = slots_[index % window_];
    ready_.wait(lock, [&] { return slot.has_value(); });
    PreparedEntry entry = std::move(*slot);
    slot.reset();
    taken_ = index + 1;
    lock.unlock();
    space_.notify_one();
    return entry;
  }

 private:
  void work() {
    EntryDeflater deflater;
    std::string bytes;
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock lock(mutex_);
        space_.wait(lock, [&] {
          return stopping_ || claimed_ >= files_.size() || claimed_ < taken_ + window_;
        });
        if (stopping_ || claimed_ >= files_.size()) return;
        index = claimed_++;
      }
      PreparedEntry prepared;
      prepared.state = read_whole_file(files_[index], own_files_, bytes);
      if (prepared.state == Prepared::kReady) prepared.entry = deflater.deflate(bytes);
      {
        std::lock_guard lock(mutex_);
        slots_[index % window_] = std::move(prepared);
      }
      ready_.notify_one();
    }
  }

  const std::vector<ExportFile>& files_;
  const std::vector<FileId> own_files_;
  std::size_t window_ = 1;
  std::mutex mutex_;
  std::condition_variable ready_;  // the writer waits here
  std::condition_variable space_;  // the threads wait here
  std::vector<std::optional<PreparedEntry>> slots_;
  std::size_t claimed_ = 0;
  std::size_t taken_ = 0;
  bool stopping_ = false;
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
    const std::string path = target + ".tmp-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1));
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

// Writes every file of the walk that can be read; answers how many went in.
Result<std::size_t> write_entries(ZipWriter& zip, const std::vector<ExportFile>& files,
                                  std::vector<FileId> own_files) {
  ParallelDeflate deflate(files, std::move(own_files));
  std::size_t count = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    PreparedEntry prepared = deflate.take(i);
    if (prepared.state == Prepared::kSkipped) continue;
    if (auto started = zip.start_entry(files[i].entry_name); !started) {
      return fail_with(kZipFailedLead, started.message());
    }
    if (prepared.state == Prepared::kTooLarge) {
      return fail_with(kZipWriteFailedLead, kEntryTooLargeText);
    }
    if (auto wrote = zip.write_entry(prepared.entry); !wrote) {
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
  if (!is_folder(vault)) return fail_with(kExportNotDirectoryLead, vault);
  if (cache_dir.empty()) return fail_with(kMkdirFailedLead, os::system_error_text(ENOENT));
  const std::string cache(cache_dir);
  if (auto made = os::create_folders(cache); !made) {
    return fail_with(kMkdirFailedLead, made.message());
  }
  const std::string target = (cache.back() == '/' ? cache : cache + "/") + archive_file_name(vault);

  auto temporary = create_temporary_beside(target);
  if (!temporary) return fail_with(kExportCreateFailedLead, temporary.message());
  std::vector<FileId> own_files;
  for (const std::string& path : {*temporary, target}) {
    if (auto id = file_id(path)) own_files.push_back(*id);
  }
  auto discard = [&] { ::unlink(temporary->c_str()); };

  ZipWriter zip;
  if (auto opened = zip.open(*temporary); !opened) {
    discard();
    return fail_with(kExportCreateFailedLead, opened.message());
  }
  const auto files = collect_export_files(vault);
  auto count = write_entries(zip, files, std::move(own_files));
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
    return fail_with(kExportCreateFailedLead, text);
  }
  return to_utf8_lossy(target);
}

}  // namespace orvane::vault
