// Starting the watch of one vault: its file-system watcher and its change thread.
#pragma once

#include <string>

#include "common/result.hpp"
#include "platform/app/app_handle.hpp"
#include "watcher/watcher_registry.hpp"

namespace orvane::watcher {

inline constexpr const char* kFolderUnavailableText = "folder unavailable";
inline constexpr const char* kWatcherInitFailedLead = "watcher init failed: ";
inline constexpr const char* kWatchFailedLead = "watch failed: ";
inline constexpr const char* kWatcherThreadFailedLead = "watcher thread failed: ";

// Blocking work: checks that vault names a folder (links followed), watches it recursively and
// starts its detached change thread, which sends events through app (alive for the whole
// process) carrying vault unchanged. On any failure nothing is left running.
Result<WatcherEntry> start_vault_watcher(AppHandle* app, const std::string& vault);

// Change threads started and not yet ended, for diagnostics and for tests that must not end
// while one is still finishing a batch.
std::size_t running_change_threads();

}  // namespace orvane::watcher
