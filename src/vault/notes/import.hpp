// Importing an outside file: a copy at the vault root under a free name ("report.pdf",
// then "report 2.pdf" ...), never replacing what is there.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane::vault {

inline constexpr const char* kBadFileUrlLead = "bad file url: ";
// "{}" is the source as sent; the dash is U+2014.
inline constexpr const char* kUnsupportedSourcePattern =
    "unsupported source ({}) \u2014 copy the file into the app's folder instead";
inline constexpr const char* kBadSourcePathText = "bad source path";
inline constexpr const char* kCopyFailedLead = "copy failed: ";
inline constexpr const char* kTooManyCopiesText = "too many copies of that file";

// "copy failed: " followed by the failure's text.
CommandError copy_failed_error(std::string_view detail);

// Copies the file that src names (a local path or a file: URL) into the vault root and
// answers the copy's name. A file already at the root under a candidate name is answered
// without copying. The vault folder is created when missing.
Result<std::string> import_file(std::string_view vault, std::string_view src);

enum class CopyOutcome { copied, destination_taken, failed };

struct CopyResult {
  CopyOutcome outcome = CopyOutcome::failed;
  std::string error;  // the system's text when failed
};

// Copies a regular file (links followed) to destination, which is created only where
// nothing is; the copy keeps the source's permission bits (not set-id bits) and its access
// and modification times. A FIFO, device or folder fails with "not a regular file"; a
// failed copy leaves nothing behind.
CopyResult copy_regular_file(const std::string& source, const std::string& destination);
// The same with the destination a name in a folder already open.
CopyResult copy_regular_file_at(const std::string& source, int folder, const std::string& name);

}  // namespace orvane::vault
