// The inotify watcher.
//
// Design note: inotify watches one folder per watch descriptor, so the tree is a table from
// descriptor to folder path, kept by the notification thread alone once it runs. The two
// halves of a move carry one cookie and are queued next to each other; the first half waits
// briefly for its partner and, alone, means the name left the tree. An overflowed queue or a
// watch that vanished without its folder being deleted turns into an error notification,
// after which every watch is set up again on a fresh inotify instance. When the watched folder
// itself leaves its path, nothing inside the path is left to watch: the thread then watches the
// folder above it for the name coming back, and looks at the path itself now and then, since
// the folder above may go too or the path may lead elsewhere through a link.
#include "platform/os/fs_watcher.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"

namespace orvane::os {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB |
                                      IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                      IN_EXCL_UNLINK | IN_ONLYDIR;
// How long the first half of a move waits for its partner before it counts as a move out.
constexpr auto kMovePartnerWait = std::chrono::milliseconds(10);
// While the watched folder is away: what the folder above it is watched for, and how often the
// path is looked at besides.
constexpr std::uint32_t kReturnMask = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;
constexpr auto kReturnLookInterval = std::chrono::seconds(1);

std::string join(const std::string& folder, std::string_view name) {
  if (name.empty()) return folder;
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool is_inside(const std::string& path, const std::string& folder) {
  if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '/' ||
         (!folder.empty() && folder.back() == '/');
}

// Watch failures that mean the system ran out of something: the tree cannot be fully watched.
bool is_resource_failure(int error) { return error == ENOSPC || error == ENOMEM; }

// The folder holding path and path's own name in it, trailing slashes aside; no parent for "/".
struct PlaceOfPath {
  std::optional<std::string> parent;
  std::string name;
};
PlaceOfPath place_of(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  if (path == "/") return {std::nullopt, path};
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool is_folder_path(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

struct PendingMove {
  std::uint32_t cookie;
  std::string path;
  bool folder;
  Clock::time_point deadline;
};

struct State {
  FsCallback callback;
  UniqueFd wake;
  UniqueFd inotify;
  std::string root;
  int root_wd = -1;
  // The watched folder has left its path: its return is looked for through parent_wd (a watch
  // on the folder above it, -1 when there is none) and by looking at the path now and then.
  bool away = false;
  int parent_wd = -1;
  Clock::time_point next_look;
  std::unordered_map<int, std::string> folders;  // watch descriptor -> folder path
  std::unordered_set<int> deleted;               // descriptors whose folder was deleted
  std::vector<PendingMove> pending;
  unsigned generation = 0;  // advanced by every rebuild: older descriptors mean nothing now
  std::atomic<bool> stopping{false};

  void notify(FsNotification notification) {
    if (stopping.load() || !callback) return;
    callback(std::move(notification));
  }
  void event(FsEventKind kind, std::vector<std::string> paths) {
    notify(FsEvent{kind, std::move(paths)});
  }
  void error(std::string text) { notify(FsError{std::move(text)}); }

  // Watches folder and everything below it, each watch added before its folder is read. With
  // report_contents, everything found is reported as created: it appeared before its folder's
  // watch existed, so no event named it.
  Result<void> add_tree(const std::string& folder, bool report_contents) {
    std::vector<std::string> stack{folder};
    while (!stack.empty()) {
      std::string current = std::move(stack.back());
      stack.pop_back();
      const bool is_root = current == root;
      const int wd = inotify_add_watch(inotify.get(), current.c_str(),
                                       kFolderMask | (is_root ? 0 : IN_DONT_FOLLOW));
      if (wd < 0) {
        if (is_root || is_resource_failure(errno)) return fail(last_error_text());
        continue;  // vanished, replaced by a file or a link, or unreadable: nothing to watch
      }
      folders[wd] = current;
      deleted.erase(wd);
      if (is_root) root_wd = wd;

      UniqueFd fd(
          ::open(current.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (is_root ? 0 : O_NOFOLLOW)));
      if (!fd.valid()) continue;
      DIR* dir = fdopendir(fd.get());
      if (dir == nullptr) continue;
      fd.release();
      while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string child = join(current, name);
        bool is_folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
          struct stat info {};
          is_folder = fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISDIR(info.st_mode);
        }
        if (report_contents) event(FsEventKind::created, {child});
        if (is_folder) stack.push_back(std::move(child));
      }
      closedir(dir);
    }
    return {};
  }

  void forget_tree(const std::string& folder) {
    for (auto it = folders.begin(); it != folders.end();) {
      if (is_inside(it->second, folder)) {
        inotify_rm_watch(inotify.get(), it->first);
        deleted.erase(it->first);
        it = folders.erase(it);
      } else {
        ++it;
      }
    }
  }

  void rename_tree(const std::string& from, const std::string& to) {
    for (auto& [wd, path] : folders) {
      if (is_inside(path, from)) path = to + path.substr(from.size());
    }
  }

  // A fresh inotify instance drops every old watch at once, with no stream of removal events.
  // It runs before the error goes out, so whatever changes after the receiver hears of the
  // error is seen by the new watches, and what changed before is found by its rescan.
  void rebuild() {
    ++generation;
    folders.clear();
    deleted.clear();
    root_wd = -1;
    parent_wd = -1;
    inotify = UniqueFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotify.valid()) {
      error(std::string(kRebuildFailedLead) + last_error_text());
      return;
    }
    if (away) {
      look_for_return();
      return;
    }
    auto added = add_tree(root, false);
    if (added) return;
    error(std::string(kRebuildFailedLead) + added.message());
    // What could be watched goes again; the path is watched anew once it can be.
    forget_tree(root);
    root_wd = -1;
    away = true;
    look_for_return();
  }

  // The watched folder's own watch is gone: nothing inside its path is watched any more.
  void root_left() {
    forget_tree(root);
    root_wd = -1;
    away = true;
    error(kFolderLeftText);
    look_for_return();
  }

  void watch_parent() {
    if (parent_wd >= 0 || !inotify.valid()) return;
    const auto place = place_of(root);
    if (place.parent)
      parent_wd = inotify_add_watch(inotify.get(), place.parent->c_str(), kReturnMask);
  }

  void stop_watching_parent() {
    if (parent_wd >= 0) inotify_rm_watch(inotify.get(), parent_wd);
    parent_wd = -1;
  }

  // Watches the path again when a folder is there; otherwise keeps looking out for one. An
  // attempt that fails (the folder went again, or no watches are left) is tried again later.
  void look_for_return() {
    if (!away || !inotify.valid()) return;
    next_look = Clock::now() + kReturnLookInterval;
    watch_parent();
    if (!is_folder_path(root)) return;
    auto added = add_tree(root, false);
    if (!added) {
      forget_tree(root);
      root_wd = -1;
      return;
    }
    away = false;
    stop_watching_parent();
    // Whatever changed while the path was away is found by the look at the whole tree.
    error(kFolderBackText);
  }

  void moved_out(const PendingMove& move) {
    event(FsEventKind::renamed_from, {move.path});
    if (move.folder) forget_tree(move.path);
  }

  bool has_expired_move() const {
    const auto now = Clock::now();
    for (const auto& move : pending)
      if (move.deadline <= now) return true;
    return false;
  }

  void flush_pending(bool all) {
    const auto now = Clock::now();
    for (auto it = pending.begin(); it != pending.end();) {
      if (all || it->deadline <= now) {
        PendingMove move = std::move(*it);
        it = pending.erase(it);
        moved_out(move);
      } else {
        ++it;
      }
    }
  }

  void added_folder(const std::string& path) {
    auto added = add_tree(path, true);
    if (!added) error(std::string(kSubfolderWatchLead) + added.message());
  }

  void handle(const inotify_event& raw) {
    if (raw.mask & IN_Q_OVERFLOW) {
      flush_pending(true);
      rebuild();
      error(kQueueOverflowText);
      return;
    }
    if (raw.wd == parent_wd) {
      if (raw.mask & IN_IGNORED) {
        parent_wd = -1;  // the folder above went too; looking at the path remains
      } else if (raw.len > 0 && std::string_view(raw.name) == place_of(root).name) {
        look_for_return();
      }
      return;
    }
    const auto found = folders.find(raw.wd);
    if (found == folders.end()) return;  // a watch already given up
    const std::string_view name = raw.len > 0 ? std::string_view(raw.name) : std::string_view();
    const std::string path = join(found->second, name);
    const bool is_folder = (raw.mask & IN_ISDIR) != 0;
    const bool own_root = raw.wd == root_wd && name.empty();

    if (raw.mask & IN_IGNORED) {
      const bool expected = deleted.count(raw.wd) > 0;
      deleted.erase(raw.wd);
      folders.erase(found);
      if (raw.wd == root_wd) {
        root_left();  // deleted, or the file system under it went
        return;
      }
      if (!expected) {
        rebuild();
        error(kWatchLostLead + path);
      }
      return;
    }
    if (raw.mask & IN_DELETE_SELF) {
      deleted.insert(raw.wd);
      if (own_root) event(FsEventKind::removed, {path});
      return;
    }
    if (raw.mask & IN_MOVE_SELF) {
      // A sub-folder's move is reported by its parent; the vault folder moving away leaves
      // nothing inside the watched path, so its watches go.
      if (own_root) {
        event(FsEventKind::renamed_from, {path});
        root_left();
      }
      return;
    }
    if (name.empty() && !own_root) return;  // a folder's own change, reported by its parent

    if (raw.mask & IN_MOVED_FROM) {
      pending.push_back({raw.cookie, path, is_folder, Clock::now() + kMovePartnerWait});
      return;
    }
    if (raw.mask & IN_MOVED_TO) {
      for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->cookie != raw.cookie) continue;
        PendingMove move = std::move(*it);
        pending.erase(it);
        event(FsEventKind::renamed, {move.path, path});
        if (move.folder) rename_tree(move.path, path);
        return;
      }
      event(FsEventKind::renamed_to, {path});
      if (is_folder) added_folder(path);
      return;
    }
    if (raw.mask & IN_CREATE) {
      event(FsEventKind::created, {path});
      if (is_folder) added_folder(path);
      return;
    }
    if (raw.mask & IN_DELETE) {
      event(FsEventKind::removed, {path});
      return;
    }
    if (raw.mask & (IN_MODIFY | IN_ATTRIB)) {
      event(FsEventKind::modified, {path});
      return;
    }
    event(FsEventKind::other, {path});
  }

  // Reads until the queue is empty. False when reading failed for good.
  bool drain() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(inotify.get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return true;
        error(std::string(kReadFailedLead) + last_error_text());
        return false;
      }
      if (got == 0) return true;
      const unsigned read_generation = generation;
      for (ssize_t at = 0; at < got;) {
        const auto* raw = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + raw->len);
        handle(*raw);
        if (stopping.load()) return true;
        // The rest of this buffer came from the instance a rebuild just replaced.
        if (generation != read_generation) break;
      }
      if (!inotify.valid()) return true;
    }
  }

  void run() {
    for (;;) {
      int timeout = -1;
      if (!pending.empty()) {
        auto first = pending.front().deadline;
        for (const auto& move : pending) first = std::min(first, move.deadline);
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
        timeout = static_cast<int>(std::max<std::int64_t>(wait, 0) + 1);
      }
      if (away) {
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(next_look - Clock::now()).count();
        const int look = static_cast<int>(std::max<std::int64_t>(wait, 0) + 1);
        timeout = timeout < 0 ? look : std::min(timeout, look);
      }
      pollfd fds[2] = {{wake.get(), POLLIN, 0}, {inotify.get(), POLLIN, 0}};
      const nfds_t count = inotify.valid() ? 2 : 1;
      const int ready = ::poll(fds, count, timeout);
      if (ready < 0 && errno != EINTR) break;
      if (stopping.load() || (fds[0].revents & POLLIN)) break;
      const bool readable = count == 2 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP));
      // A move's second half may have been queued while this thread was not running (a busy
      // machine can hold it off for longer than the partner wait): read what is there before
      // any waiting half is given up as a move out.
      if (readable || (inotify.valid() && has_expired_move())) {
        if (!drain()) {
          inotify = UniqueFd();
          folders.clear();
        }
      }
      flush_pending(false);
      if (away && Clock::now() >= next_look) look_for_return();
    }
  }
};

void* notification_thread(void* argument) {
  std::unique_ptr<std::shared_ptr<State>> owned(static_cast<std::shared_ptr<State>*>(argument));
  State& state = **owned;
  state.run();
  // Letting go of the callback tells the receiving side that nothing more will come.
  state.callback = nullptr;
  return nullptr;
}

class InotifyWatcher final : public FsWatcher {
 public:
  explicit InotifyWatcher(std::shared_ptr<State> state) : state_(std::move(state)) {}

  ~InotifyWatcher() override {
    state_->stopping.store(true);
    if (started_) {
      const std::uint64_t one = 1;
      // The wake-up can only fail if the counter is saturated, which means a wake-up is pending.
      [[maybe_unused]] const ssize_t wrote = ::write(state_->wake.get(), &one, sizeof one);
    }
  }

  Result<void> watch_recursive(const std::string& folder) override {
    if (started_) return fail(kAlreadyWatchingText);
    state_->root = folder;
    auto added = state_->add_tree(folder, false);
    if (!added) return added;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* argument = new std::shared_ptr<State>(state_);
    pthread_t thread;
    const int failed = pthread_create(&thread, &attributes, &notification_thread, argument);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
      delete argument;
      return fail(system_error_text(failed));
    }
    started_ = true;
    return {};
  }

 private:
  std::shared_ptr<State> state_;
  bool started_ = false;
};

}  // namespace

Result<std::unique_ptr<FsWatcher>> create_fs_watcher(FsCallback callback) {
  auto state = std::make_shared<State>();
  state->callback = std::move(callback);
  state->inotify = UniqueFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!state->inotify.valid()) return fail(last_error_text());
  state->wake = UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!state->wake.valid()) return fail(last_error_text());
  return std::unique_ptr<FsWatcher>(std::make_unique<InotifyWatcher>(std::move(state)));
}

}  // namespace orvane::os
