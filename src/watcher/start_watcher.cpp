#include "watcher/start_watcher.hpp"

#include <openssl/crypto.h>
#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>

#include "platform/os/sys_error.hpp"
#include "watcher/notification_channel.hpp"
#include "watcher/watcher_thread.hpp"

namespace orvane::watcher {

namespace {

std::atomic<std::size_t> live_change_threads{0};

struct ChangeThreadStart {
  NotificationReceiver receiver;
  AppHandle* app;
  std::string vault_path;
  std::string vault;
};

void* change_thread(void* argument) {
  std::unique_ptr<ChangeThreadStart> start(static_cast<ChangeThreadStart*>(argument));
  run_watcher_thread(std::move(start->receiver), start->app, std::move(start->vault_path),
                     std::move(start->vault));
  start.reset();
  // The digest library's per-thread state goes now rather than in the thread's exit handlers,
  // so nothing of this thread is left once it counts as ended.
  OPENSSL_thread_stop();
  --live_change_threads;
  return nullptr;
}

// A detached thread with the default stack size; the system's text when it cannot start.
Result<void> start_change_thread(std::unique_ptr<ChangeThreadStart> start) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  ++live_change_threads;
  const int failed = pthread_create(&thread, &attributes, &change_thread, start.get());
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    --live_change_threads;
    return fail(os::system_error_text(failed));
  }
  start.release();  // the thread owns it now
  return {};
}

}  // namespace

std::size_t running_change_threads() { return live_change_threads.load(); }

Result<WatcherEntry> start_vault_watcher(AppHandle* app, const std::string& vault) {
  struct stat info {};
  if (::stat(vault.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return fail(kFolderUnavailableText);
  }

  auto [sender, receiver] = NotificationChannel::make();
  // The callback holds the channel's only sender: when the stopped watcher lets go of it, the
  // channel closes and the change thread ends.
  auto watcher =
      os::create_fs_watcher([sender = std::move(sender)](os::FsNotification notification) {
        sender.send(std::move(notification));
      });
  if (!watcher) return fail_with(kWatcherInitFailedLead, watcher.message());

  auto watched = (*watcher)->watch_recursive(vault);
  if (!watched) return fail_with(kWatchFailedLead, watched.message());

  auto started = start_change_thread(std::unique_ptr<ChangeThreadStart>(
      new ChangeThreadStart{std::move(receiver), app, vault, vault}));
  if (!started) return fail_with(kWatcherThreadFailedLead, started.message());

  return WatcherEntry{std::move(*watcher), 1};
}

}  // namespace orvane::watcher
