// Reading the front end's export folder: every regular file under it, keyed by its path
// inside the folder ("/index.html", "/app/capture.html").
#pragma once

#include <string>
#include <vector>

#include "common/result.hpp"
#include "platform/app/ipc/call.hpp"

namespace orvane::tools {

struct SourceFile {
  std::string key;
  Bytes contents;
};

inline constexpr const char* kReadFolderFailedLead = "cannot read the web export folder: ";
inline constexpr const char* kNotARegularFileLead = "not a regular file in the web export: ";

// Every file below folder, links to files followed, sorted by key bytes so the table does not
// depend on the order the system lists a folder in. Anything that is neither a folder nor a
// regular file is refused rather than silently left out of the application.
Result<std::vector<SourceFile>> read_asset_folder(const std::string& folder);

}  // namespace orvane::tools
