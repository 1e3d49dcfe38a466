// A recursive file-system watcher: one folder and everything below it, reported through a
// callback on the watcher's own notification thread.
//
// Design note: the interface is what a change thread needs and nothing more, so a Windows
// version (ReadDirectoryChangesW) can sit beside the inotify one. Every notification is either
// an event (a kind and the absolute paths it concerns) or an error; an error means events may
// have been lost and the caller should look at the whole tree again. Discarding the watcher
// only signals its thread and returns; the thread lets go of the callback when it ends, which
// is how a caller learns that no more notifications will come.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "common/result.hpp"

namespace orvane::os {

enum class FsEventKind {
  created,
  removed,
  modified,      // content or metadata
  renamed,       // both names in one event: paths[0] the old one, paths[1] the new one
  renamed_from,  // only the old name is known (moved out of the tree, or unpaired)
  renamed_to,    // only the new name is known (moved in from outside the tree)
  other,
};

struct FsEvent {
  FsEventKind kind = FsEventKind::other;
  std::vector<std::string> paths;  // absolute when the watched folder was named absolutely
  bool operator==(const FsEvent&) const = default;
};

struct FsError {
  std::string text;
  bool operator==(const FsError&) const = default;
};

using FsNotification = std::variant<FsEvent, FsError>;
using FsCallback = std::function<void(FsNotification)>;

// The texts of error notifications. They force a rescan and are not shown to anyone.
inline constexpr const char* kQueueOverflowText = "change notifications were lost (queue overflow)";
inline constexpr const char* kWatchLostLead = "a folder's watch was lost: ";
inline constexpr const char* kSubfolderWatchLead = "a new folder cannot be watched: ";
inline constexpr const char* kRebuildFailedLead = "the watches cannot be rebuilt: ";
inline constexpr const char* kReadFailedLead = "change notifications cannot be read: ";
inline constexpr const char* kAlreadyWatchingText = "this watcher already watches a folder";
// The watched folder itself was moved away, deleted or lost its watch; and, later, a folder is
// at its path again and watched anew. Both call for a look at the whole tree.
inline constexpr const char* kFolderLeftText = "the watched folder left its path";
inline constexpr const char* kFolderBackText = "the watched folder is back at its path";

class FsWatcher {
 public:
  virtual ~FsWatcher() = default;

  // Watches folder (links followed for it alone) and every folder below it at any depth, then
  // starts the notification thread. Each folder's watch is added before the folder is read, so
  // nothing created meanwhile goes unseen; folders that appear later are watched as they
  // appear. Fails with the system's text when the watches cannot all be set up (running out of
  // watches among them); a sub-folder that vanishes or cannot be read meanwhile is skipped.
  // One folder per watcher. When the folder leaves its path (moved away, deleted), the watcher
  // says so (kFolderLeftText) and watches the path again once a folder is back there
  // (kFolderBackText), so a folder moved away and back is watched as before.
  virtual Result<void> watch_recursive(const std::string& folder) = 0;
};

// Creates the watcher. Fails with the system's text when the operating system refuses one.
Result<std::unique_ptr<FsWatcher>> create_fs_watcher(FsCallback callback);

}  // namespace orvane::os
