// Renames that never replace what they find at the destination.
#pragma once

#include <string>

namespace orvane::vault {

// Renames from to to, refusing with EEXIST when anything is at to. Uses
// renameat2(RENAME_NOREPLACE); only where the file system does not support that flag does
// it fall back to a check followed by rename(). Answers 0 or the errno.
int rename_path(const std::string& from, const std::string& to);

// Renames from to to through a temporary name ending in ".ntmp" in from's folder, for two
// names of one entry (a change of letter case on a case-insensitive folder), where a direct
// rename() does nothing. When the final step fails the file goes back to from. Answers 0 or
// the errno of the failed step.
int rename_through_temporary(const std::string& from, const std::string& to);

}  // namespace orvane::vault
