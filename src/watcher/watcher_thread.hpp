// The change thread of one watched vault: gathers the watcher's notifications into batches
// and sends one vault:changed per batch that matters.
#pragma once

#include <chrono>
#include <string>

#include "platform/app/app_handle.hpp"
#include "watcher/notification_channel.hpp"
#include "watcher/snapshot.hpp"

namespace orvane::watcher {

// A batch holds what arrives within this long after its first notification; later
// notifications never extend it.
inline constexpr std::chrono::milliseconds kBatchWindow{200};

// Takes the first snapshot, then loops: waits for a notification, gathers its batch, and sends
// the batch's event to every window. Returns when the channel closes, after processing what was
// gathered. vault_path is read from disk; vault is the text the events carry.
void run_watcher_thread(NotificationReceiver receiver, AppHandle* app, std::string vault_path,
                        std::string vault,
                        const SnapshotSources& sources = default_snapshot_sources());

}  // namespace orvane::watcher
