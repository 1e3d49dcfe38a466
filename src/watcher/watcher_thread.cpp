#include "watcher/watcher_thread.hpp"

#include <vector>

#include "watcher/change_batch.hpp"
#include "watcher/vault_changed_event.hpp"

namespace orvane::watcher {

void run_watcher_thread(NotificationReceiver receiver, AppHandle* app, std::string vault_path,
                        std::string vault, const SnapshotSources& sources) {
  // A failed first snapshot starts empty: the next good one, a whole pass, then reports every
  // file.
  TrackedSnapshot current;
  (void)take_tracked_snapshot(vault_path, current, sources);

  for (;;) {
    auto head = receiver.receive();
    if (!head) return;
    const auto deadline = head->at + kBatchWindow;
    std::vector<os::FsNotification> batch;
    batch.push_back(std::move(head->item));
    for (;;) {
      std::optional<NotificationChannel::Arrived> next;
      if (receiver.receive_before(deadline, next) != NotificationReceiver::Wait::item) break;
      batch.push_back(std::move(next->item));
    }
    // A closed channel still gets the batch gathered so far; the next receive then ends.
    auto event = process_batch(vault_path, vault, batch, current, sources);
    if (event && app != nullptr) app->emit(kVaultChangedEventName, to_json(*event));
  }
}

}  // namespace orvane::watcher
