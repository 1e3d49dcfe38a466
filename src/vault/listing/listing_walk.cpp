#include "vault/listing/listing_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/os/confined_root.hpp"
#include "platform/os/files.hpp"
#include "vault/ignore/ignore_files.hpp"
#include "vault/ignore/walk_rules.hpp"
#include "vault/listing/listable_name.hpp"
#include "vault/paths/file_time.hpp"

namespace orvane::vault {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

struct Folder;

// One per listed name, a hundred thousand in a large vault: the small fields sit together so
// the record stays at 64 bytes.
struct Entry {
  std::string path;
  std::uint64_t modified = 0;
  std::uint64_t size = 0;
  std::unique_ptr<Folder> child;  // a folder the walk enters
  WalkItemKind kind = WalkItemKind::file;
  bool ignored = false;
};

// Memory for the walk's records, taken from the system in large blocks and handed back whole
// when the walk ends. The records die when the items are handed out, but the paths they hand
// out live on; from the heap, the records' memory would stay behind among those paths (a
// listing of a hundred thousand files would keep several megabytes it no longer uses). One
// per walking thread, so it takes no lock.
class BlockArena {
 public:
  template <typename T>
  T* allocate(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    if (bytes == 0) return nullptr;
    if (bytes > kBlockBytes / 4) {
      blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
      return reinterpret_cast<T*>(blocks_.back().get());
    }
    used_ = (used_ + alignof(T) - 1) / alignof(T) * alignof(T);
    if (blocks_.empty() || used_ + bytes > kBlockBytes) {
      blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockBytes));
      current_ = blocks_.back().get();
      used_ = 0;
    }
    T* at = reinterpret_cast<T*>(current_ + used_);
    used_ += bytes;
    return at;
  }

 private:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* current_ = nullptr;
  std::size_t used_ = 0;
};

// A folder's entries, in room reserved once from a BlockArena for every name the folder
// listed (no folder yields more entries than names).
class EntryList {
 public:
  EntryList() = default;
  EntryList(const EntryList&) = delete;
  EntryList& operator=(const EntryList&) = delete;
  ~EntryList() { std::destroy_n(data_, size_); }

  void reserve(BlockArena& arena, std::size_t count) {
    data_ = arena.allocate<Entry>(count);
    capacity_ = count;
  }
  void push_back(Entry&& entry) {
    if (size_ == capacity_) std::abort();  // more entries than names: a broken invariant
    std::construct_at(data_ + size_, std::move(entry));
    ++size_;
  }
  std::size_t size() const { return size_; }
  Entry& operator[](std::size_t i) { return data_[i]; }
  const Entry* begin() const { return data_; }
  const Entry* end() const { return data_ + size_; }

 private:
  Entry* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct Folder {
  std::string path;  // vault-relative
  // Whether the gitignore-aware walk enters it; its entries are then tested against the rules.
  bool reached = true;
  std::shared_ptr<const ignore::FolderRules> parent_rules;
  EntryList entries;
  bool unreadable = false;  // could not be opened, or its enumeration broke off
};

std::string joined(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  if (!folder.empty()) path += '/';
  path += name;
  return path;
}

class Walk {
 public:
  Walk(std::string_view vault, const WalkSettings& settings)
      : vault_(vault),
        global_(settings.user_files),
        threads_(thread_count(settings.threads)),
        on_folder_files_(settings.on_folder_files),
        on_file_count_(settings.on_file_count) {}

  ~Walk() {
    if (root_fd_ >= 0) ::close(root_fd_);
  }

  WalkSummary run(const WalkVisitor& visit) {
    WalkSummary summary;
    // A NUL would cut the path short and name some other folder.
    if (vault_.find('\0') == std::string::npos) {
      root_fd_ = ::open(vault_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    }
    summary.root_readable = root_fd_ >= 0;
    if (root_fd_ >= 0) {
      confined_.emplace(
          os::ConfinedRoot::adopt(os::UniqueFd(::fcntl(root_fd_, F_DUPFD_CLOEXEC, 0))));
    }
    root_case_ =
        root_fd_ >= 0 ? probe_case_sensitivity_fd(root_fd_) : probe_case_sensitivity(vault_);
    summary.case_sensitivity = root_case_;
    if (root_fd_ < 0) {
      visit(WalkItem{WalkItemKind::unreadable, "", 0, 0, false});
      return summary;
    }
    Folder root;
    root.parent_rules = rules_above_vault();
    root_ = &root;
    pending_.push_back(&root);
    drain(true);
    for (auto& helper : helpers_) helper.join();
    summary.case_sensitivity = probes_differ_.load() ? CaseSensitivity::undetermined : root_case_;
    if (on_file_count_) on_file_count_(files_found_.load());
    if (root.unreadable) visit(WalkItem{WalkItemKind::unreadable, "", 0, 0, false});
    deliver(root, visit);
    return summary;
  }

  WalkSummary run_part(std::string_view part, const WalkVisitor& visit) {
    WalkSummary summary;
    if (vault_.find('\0') == std::string::npos && part.find('\0') == std::string_view::npos) {
      root_fd_ = ::open(vault_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    }
    summary.root_readable = root_fd_ >= 0;
    if (root_fd_ < 0) return summary;
    confined_.emplace(os::ConfinedRoot::adopt(os::UniqueFd(::fcntl(root_fd_, F_DUPFD_CLOEXEC, 0))));
    // Case probes answer nothing a part needs; a disagreement found now is not reported.
    probes_differ_.store(true);

    // Down from the vault folder to the part's parent, entering each folder's ignore rules as
    // the whole walk would, with a few lookups in place of reading each folder's entries.
    std::shared_ptr<const ignore::FolderRules> rules = rules_above_vault();
    os::UniqueFd folder(::dup(root_fd_));
    std::string folder_path;
    bool reached = true;
    std::size_t start = 0;
    for (;;) {
      if (reached) rules = enter_by_lookup(rules, folder.get(), folder_path);
      const std::size_t slash = part.find('/', start);
      const std::string name(part.substr(
          start, slash == std::string_view::npos ? part.size() - start : slash - start));
      const std::string path = joined(folder_path, name);
      struct stat info {};
      if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone: nothing to hand out. Present but not looked up: what the whole walk reports.
        if (errno != ENOENT && errno != ENOTDIR)
          visit(WalkItem{WalkItemKind::unreadable, path, 0, 0, false});
        return summary;
      }
      if (S_ISREG(info.st_mode) && slash == std::string_view::npos) {
        WalkItem item{WalkItemKind::file, path, unix_ms_from_timespec(info.st_mtim),
                      static_cast<std::uint64_t>(info.st_size), false};
        item.ignored = !reached || rules->excludes(item.path, false);
        visit(std::move(item));
        return summary;
      }
      if (!S_ISDIR(info.st_mode)) return summary;  // links and the rest are never listed
      const bool ignored = !reached || rules->excludes(path, true);
      if (slash == std::string_view::npos) {
        Folder top;
        top.path = path;
        top.reached = !ignored;
        if (top.reached) top.parent_rules = rules;
        visit(WalkItem{WalkItemKind::folder, path, 0, 0, ignored});
        pending_.push_back(&top);
        drain(true);
        for (auto& helper : helpers_) helper.join();
        if (top.unreadable) visit(WalkItem{WalkItemKind::unreadable, top.path, 0, 0, false});
        deliver(top, visit);
        return summary;
      }
      os::UniqueFd next(::openat(folder.get(), name.c_str(), kFolderFlags));
      if (!next.valid()) {
        visit(WalkItem{WalkItemKind::unreadable, path, 0, 0, false});
        return summary;
      }
      folder = std::move(next);
      folder_path = path;
      reached = !ignored;
      start = slash + 1;
    }
  }

 private:
  // The rules for a folder's entries when the folder's listing is not read: its ignore files
  // and repository marker are looked up by name. A name that cannot be looked up counts as
  // present, as a listing would show it; reading it then fails as it would for the walk.
  std::shared_ptr<const ignore::FolderRules> enter_by_lookup(
      const std::shared_ptr<const ignore::FolderRules>& rules, int fd,
      const std::string& vault_relative) {
    auto present = [fd](const char* name) {
      struct stat info {};
      return ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
    };
    ignore::FolderSight sight;
    sight.fd = fd;
    sight.has_gitignore = present(ignore::kGitignoreName);
    sight.has_dot_ignore = present(ignore::kDotIgnoreName);
    sight.has_repository_marker =
        present(ignore::kGitFolderName) || present(ignore::kJujutsuFolderName);
    std::string on_disk;
    if (sight.has_repository_marker)
      on_disk = vault_relative.empty() ? vault_ : joined(vault_, vault_relative);
    sight.path = on_disk;
    sight.vault_relative = vault_relative;
    return rules->enter(sight, global_);
  }

  static unsigned thread_count(unsigned asked) {
    if (asked != 0) return asked;
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWalkThreads);
  }

  std::shared_ptr<const ignore::FolderRules> rules_above_vault() {
    std::unique_ptr<char, decltype(&std::free)> canonical(::realpath(vault_.c_str(), nullptr),
                                                          &std::free);
    if (!canonical) return ignore::FolderRules::none();
    return ignore::FolderRules::above_vault(canonical.get(), global_);
  }

  // Takes folders off the shared stack until none is left and no thread is still reading
  // one (which could add more). The first thread brings in the helpers once there is work
  // for more than one.
  void drain(bool may_start_helpers) {
    std::unique_lock lock(mutex_);
    arenas_.push_back(std::make_unique<BlockArena>());
    BlockArena& arena = *arenas_.back();
    for (;;) {
      changed_.wait(lock, [&] { return !pending_.empty() || busy_ == 0; });
      if (pending_.empty()) return;
      Folder* folder = pending_.back();
      pending_.pop_back();
      ++busy_;
      lock.unlock();
      // A thread goes on into the first sub-folder of the folder it read, opened from that
      // folder's own descriptor: a deep chain of folders costs one open per level.
      int folder_fd = -1;
      for (;;) {
        std::vector<Folder*> children;
        const int first_child_fd = read_folder(*folder, folder_fd, children, arena);
        lock.lock();
        const std::size_t kept = first_child_fd >= 0 ? 1 : 0;
        // Pushed last-first, so the first sub-folder is read next: the walk stays near depth
        // first.
        pending_.insert(pending_.end(), children.rbegin(), children.rend() - kept);
        changed_.notify_all();
        if (may_start_helpers && !helpers_started_ && threads_ > 1 && pending_.size() >= 2) {
          helpers_started_ = true;
          lock.unlock();
          start_helpers();
          lock.lock();
        }
        if (kept == 0) break;
        lock.unlock();
        folder = children.front();
        folder_fd = first_child_fd;
      }
      --busy_;
      changed_.notify_all();
    }
  }

  void start_helpers() {
    for (unsigned i = 1; i < threads_; ++i) {
      try {
        helpers_.emplace_back([this] {
          os::use_own_descriptor_table();
          drain(false);
        });
      } catch (const std::system_error&) {
        break;  // fewer threads only makes the walk slower
      }
    }
  }

  void probe(int fd, const Folder& folder) {
    if (probes_differ_.load(std::memory_order_relaxed)) return;
    const CaseSensitivity answer = fd >= 0 ? probe_case_sensitivity_fd(fd)
                                           : probe_case_sensitivity(joined(vault_, folder.path));
    if (answer != root_case_) probes_differ_.store(true, std::memory_order_relaxed);
  }

  // The names of one folder, kept in one buffer (each ends in a NUL, ready for fstatat).
  struct Name {
    std::uint32_t offset;
    std::uint32_t length;
    unsigned char type;
  };

  // Reads one folder (through fd when its parent opened it, else from the vault folder with
  // no link followed on the way) and answers the first sub-folder opened from it, or -1.
  int read_folder(Folder& folder, int fd, std::vector<Folder*>& children, BlockArena& arena) {
    if (&folder == root_) {
      fd = ::dup(root_fd_);  // the vault folder stays open: every other folder opens below it
    } else {
      if (fd < 0) fd = confined_->open_no_links(folder.path, kFolderFlags).fd.release();
      probe(fd, folder);
    }
    if (fd < 0) {
      folder.unreadable = true;
      return -1;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      ::close(fd);
      folder.unreadable = true;
      return -1;
    }
    std::vector<Name> names;
    std::string pool;
    bool has_gitignore = false;
    bool has_dot_ignore = false;
    bool has_marker = false;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        if (errno != 0) folder.unreadable = true;
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (name.front() == '.') {
        has_gitignore = has_gitignore || name == ignore::kGitignoreName;
        has_dot_ignore = has_dot_ignore || name == ignore::kDotIgnoreName;
        has_marker =
            has_marker || name == ignore::kGitFolderName || name == ignore::kJujutsuFolderName;
        continue;  // hidden: neither walk yields it
      }
      names.push_back(Name{static_cast<std::uint32_t>(pool.size()),
                           static_cast<std::uint32_t>(name.size()), entry->d_type});
      pool.append(name.data(), name.size() + 1);
    }
    const int dir_fd = ::dirfd(dir);

    std::shared_ptr<const ignore::FolderRules> rules;
    if (folder.reached) {
      ignore::FolderSight sight;
      sight.fd = dir_fd;
      std::string on_disk;
      if (has_marker) on_disk = folder.path.empty() ? vault_ : joined(vault_, folder.path);
      sight.path = on_disk;
      sight.vault_relative = folder.path;
      sight.has_gitignore = has_gitignore;
      sight.has_dot_ignore = has_dot_ignore;
      sight.has_repository_marker = has_marker;
      rules = folder.parent_rules->enter(sight, global_);
    }
    folder.parent_rules.reset();

    folder.entries.reserve(arena, names.size());
    for (const Name& raw : names) {
      const std::string_view name(pool.data() + raw.offset, raw.length);
      const char* c_name = pool.data() + raw.offset;
      unsigned char type = raw.type;
      if (name == kNodeModulesName || !is_listable_name(name)) continue;
      const bool unnameable = name.find('\\') != std::string_view::npos;
      struct stat info {};
      if (type == DT_UNKNOWN || (type == DT_REG && !unnameable)) {
        if (::fstatat(dir_fd, c_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
          Entry failed;
          failed.kind = WalkItemKind::unreadable;
          failed.path = joined(folder.path, name);
          folder.entries.push_back(std::move(failed));
          continue;
        }
        type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : DT_UNKNOWN;
      }
      if (type != DT_REG && type != DT_DIR) continue;  // links, devices, pipes, sockets
      Entry item;
      item.path = joined(folder.path, name);
      if (unnameable) {
        item.kind = WalkItemKind::unreadable;
        folder.entries.push_back(std::move(item));
        continue;
      }
      const bool is_folder = type == DT_DIR;
      item.ignored = !folder.reached || rules->excludes(item.path, is_folder);
      if (is_folder) {
        item.kind = WalkItemKind::folder;
        item.child = std::make_unique<Folder>();
        item.child->path = item.path;
        item.child->reached = !item.ignored;
        if (item.child->reached) item.child->parent_rules = rules;
        children.push_back(item.child.get());
      } else {
        item.modified = unix_ms_from_timespec(info.st_mtim);
        item.size = static_cast<std::uint64_t>(info.st_size);
      }
      folder.entries.push_back(std::move(item));
    }
    std::size_t files = 0;
    for (const Entry& entry : folder.entries) files += entry.kind == WalkItemKind::file ? 1 : 0;
    files_found_.fetch_add(files, std::memory_order_relaxed);
    if (on_folder_files_) report_files(dir_fd, folder);
    int first_child_fd = -1;
    if (!children.empty()) {
      const std::string& path = children.front()->path;
      const std::string name = path.substr(path.rfind('/') + 1);
      first_child_fd = ::openat(dir_fd, name.c_str(), kFolderFlags);
    }
    ::closedir(dir);
    return first_child_fd;
  }

  void report_files(int dir_fd, const Folder& folder) {
    std::vector<FoundFile> files;
    const std::size_t name_start = folder.path.empty() ? 0 : folder.path.size() + 1;
    for (const Entry& entry : folder.entries) {
      if (entry.kind != WalkItemKind::file) continue;
      const std::string_view path = entry.path;
      files.push_back(
          FoundFile{path.substr(name_start), path, entry.modified, entry.size, entry.ignored});
    }
    if (!files.empty()) on_folder_files_(dir_fd, files);
  }

  // Hands the tree out depth first, freeing each folder once its contents are out, so even a
  // very deep tree never recurses.
  static void deliver(Folder& root, const WalkVisitor& visit) {
    struct Cursor {
      Folder* folder;
      std::size_t next;
      Entry* owner;
    };
    std::vector<Cursor> stack{{&root, 0, nullptr}};
    while (!stack.empty()) {
      Cursor& top = stack.back();
      if (top.next == top.folder->entries.size()) {
        if (top.owner != nullptr) top.owner->child.reset();
        stack.pop_back();
        continue;
      }
      Entry& entry = top.folder->entries[top.next++];
      Folder* child = entry.child.get();
      visit(WalkItem{entry.kind, std::move(entry.path), entry.modified, entry.size, entry.ignored});
      if (child != nullptr) {
        if (child->unreadable) visit(WalkItem{WalkItemKind::unreadable, child->path, 0, 0, false});
        stack.push_back(Cursor{child, 0, &entry});
      }
    }
  }

  std::string vault_;
  ignore::GlobalExcludes global_;
  unsigned threads_;
  const FolderFilesHook& on_folder_files_;
  const std::function<void(std::size_t)>& on_file_count_;
  std::atomic<std::size_t> files_found_{0};
  int root_fd_ = -1;
  std::optional<os::ConfinedRoot> confined_;  // the vault folder, for folders opened by path
  Folder* root_ = nullptr;
  CaseSensitivity root_case_ = CaseSensitivity::undetermined;
  std::atomic<bool> probes_differ_{false};

  // Outlives every folder and its records, which live only while run() or run_part() does.
  std::vector<std::unique_ptr<BlockArena>> arenas_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Folder*> pending_;
  std::size_t busy_ = 0;
  std::vector<std::thread> helpers_;
  bool helpers_started_ = false;
};

}  // namespace

WalkSummary walk_vault(std::string_view vault, const WalkSettings& settings,
                       const WalkVisitor& visit) {
  Walk walk(vault, settings);
  return walk.run(visit);
}

WalkSummary walk_vault_part(std::string_view vault, std::string_view part,
                            const WalkSettings& settings, const WalkVisitor& visit) {
  Walk walk(vault, settings);
  return walk.run_part(part, visit);
}

}  // namespace orvane::vault
