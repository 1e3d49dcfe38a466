// Renames that never replace what they find at the destination, each name taken in a folder
// already open (so no link on the way to it is looked up again).
#pragma once

#include <string>

namespace orvane::vault {

// Renames from (in from_dir) to to (in to_dir), refusing with EEXIST when anything is at to.
// Uses renameat2(RENAME_NOREPLACE); only where the file system does not support that flag
// does it fall back to a check followed by renameat(). Answers 0 or the errno.
int rename_at(int from_dir, const std::string& from, int to_dir, const std::string& to);

// The same for two paths, each looked up by the system.
int rename_path(const std::string& from, const std::string& to);

// Renames from to to inside dir through a temporary name ending in ".ntmp", for two names of
// one entry (a change of letter case on a case-insensitive folder), where a direct rename
// does nothing. When the final step fails the file goes back to from. Answers 0 or the errno
// of the failed step.
int rename_through_temporary(int dir, const std::string& from, const std::string& to);

}  // namespace orvane::vault
