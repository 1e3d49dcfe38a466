/*
 * Serves page requests from a folder on disk. file_key turns the request path into a
 * folder-relative key, and serve tries that key and its .html and /index.html variants before the
 * folder's /index.html. content_type_for picks the type from the file actually read.
 */
#include "platform/app/folder_page_source.hpp"

#include <optional>
#include <vector>

#include "platform/app/app_origin.hpp"
#include "platform/app/text_pattern.hpp"
#include "platform/os/files.hpp"

namespace orvane {

namespace {

// "/" + the path's segments, both separators read, empty segments dropped; nullopt when a
// segment is "." or "..", which must never reach outside the folder.
std::optional<std::string> file_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // The bound is <= so the text after the last separator, or an empty path, is still read as a
  // segment; e.g. "a//b/" gives "/a/b" and "" gives an empty key.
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

// Trailing slashes are stripped, except that a lone "/" stays, so candidates beginning with '/'
// join cleanly.
FolderPageSource::FolderPageSource(std::string folder) : folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.ends_with('/')) folder_.pop_back();
}

std::string FolderPageSource::content_type_for(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The dot is looked for in the last segment only, so "a.b/c" has no extension; matching is exact
  // and case-sensitive, so "PNG" falls through to text/html.
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string_view extension = name.substr(dot + 1);
  struct Row {
    std::string_view extension;
    const char* type;
  };
  static constexpr Row kTypes[] = {
      {"html", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"txt", "text/plain"},
      {"png", "image/png"},
      {"svg", "image/svg+xml"},
      {"ico", "image/vnd.microsoft.icon"},
      {"wasm", "application/wasm"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"bin", "application/octet-stream"},
  };
  for (const auto& row : kTypes) {
    if (row.extension == extension) return row.type;
  }
  return "text/html";
}

PageResponse FolderPageSource::serve(std::string_view request_path) const {
  PageResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", kAppOrigin);
  std::vector<std::string> candidates;
  if (auto key = file_key(request_path); key && !key->empty()) {
    candidates = {*key, *key + ".html", *key + "/index.html"};
  }
  // "docs" tries "/docs", "/docs.html", "/docs/index.html", then "/index.html"; a rejected or
  // empty key tries only the last.
  candidates.emplace_back("/index.html");
  for (const auto& candidate : candidates) {
    auto bytes = os::read_regular_file(folder_ + candidate);
    if (!bytes) continue;
    response.content_type = content_type_for(candidate);
    response.body.assign(bytes->begin(), bytes->end());
    return response;
  }
  // When every read fails, the answer is status 500 with the request path filled into
  // kAssetNotFoundPattern.
  response.status = 500;
  response.content_type = "text/plain";
  const std::string text = fill_placeholder(kAssetNotFoundPattern, request_path);
  response.body.assign(text.begin(), text.end());
  return response;
}

}  // namespace orvane
