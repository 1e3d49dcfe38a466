/*
 * Serves test pages straight from a folder. A request path is turned into a key of slash-joined
 * segments, which is tried as the file itself, then with .html, then with /index.html, and finally
 * the app shell key is tried; each is read as a regular file below the folder. The first file that
 * reads wins and is typed from its key and bytes. If none reads, the reply is a 500 with plain
 * text. Every reply names the app origin as its allowed CORS origin.
 */
#include "support/folder_page_source.hpp"

#include <optional>
#include <vector>

#include "config/content_type.hpp"
#include "config/embedded_page_source.hpp"
#include "platform/app/ipc/app_origin.hpp"
#include "platform/os/files.hpp"

namespace orvane {

namespace {

// "/" + the path's segments, both separators read, empty segments dropped; nullopt when a
// segment is "." or "..", which must never reach outside the folder.
std::optional<std::string> file_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // The <= lets the loop visit the empty segment after a trailing separator; for example, "a//b/"
  // gives "/a/b", and "" gives an empty key.
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return std::nullopt;
    if (!segment.empty()) {
      key += '/';
      key += segment;
    }
    start = end + 1;
  }
  return key;
}

}  // namespace

FolderPageSource::FolderPageSource(std::string folder) : folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.ends_with('/')) folder_.pop_back();
}

PageResponse FolderPageSource::serve(std::string_view request_path) const {
  PageResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", kAppOrigin);
  std::vector<std::string> candidates;
  // An empty key (from "/" or "") and a path refused for containing . or .. both go straight to
  // the app shell.
  if (auto key = file_key(request_path); key && !key->empty()) {
    candidates = {*key, *key + ".html", *key + "/index.html"};
  }
  candidates.emplace_back(config::kAppShellKey);
  for (const auto& candidate : candidates) {
    auto bytes = os::read_regular_file(folder_ + candidate);
    if (!bytes) continue;
    response.body.assign(bytes->begin(), bytes->end());
    response.content_type = std::string(config::page_content_type(candidate, response.body));
    return response;
  }
  // This is reached only when even the app shell key cannot be read.
  response.status = 500;
  response.content_type = "text/plain";
  const std::string text = config::kAssetNotFoundLead + std::string(request_path);
  response.body.assign(text.begin(), text.end());
  return response;
}

}  // namespace orvane
