/*
 * Answers each request of the application's scheme from the embedded asset table. The request path
 * loses one trailing slash and becomes an asset key, which is tried as is, then with ".html", then
 * with "/index.html", then as the shell; the first candidate that decodes becomes the body. Every
 * response, including the error, carries the Access-Control-Allow-Origin header with the origin
 * given at construction.
 */
#include "config/embedded_page_source.hpp"

#include <array>
#include <optional>
#include <utility>

#include "config/asset_key.hpp"
#include "config/content_type.hpp"

namespace orvane::config {

EmbeddedPageSource::EmbeddedPageSource(EmbeddedAssetTable table, std::string app_origin)
    : table_(table), allowed_origin_(std::move(app_origin)) {}

PageResponse EmbeddedPageSource::serve(std::string_view request_path) const {
  std::string_view path = request_path;
  // Only one slash is removed, so "/docs/" and "/docs" try the same keys; any further empty
  // segments are dropped later by asset_key_from_path.
  if (path.ends_with('/')) path.remove_suffix(1);
  // The content type is read from this form of the path, without its leading "/".
  std::string_view served_path = path.empty() ? std::string_view("index.html") : path;
  // A request of "/" leaves path empty, so served_path is "index.html" and the first key tried is
  // "/index.html".
  if (!path.empty() && served_path.front() == '/') served_path.remove_prefix(1);

  const std::string key = asset_key_from_path(served_path);
  const std::array<std::string, 4> candidates = {key, key + ".html", key + "/index.html",
                                                 kAppShellKey};
  std::optional<Bytes> found;
  for (const std::string& candidate : candidates) {
    found = asset_get(table_, candidate);
    if (found) break;
  }

  PageResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", allowed_origin_);
  if (!found) {
    // Only a table without the shell gets here.
    response.status = 500;
    response.content_type = "text/plain";
    // The message names served_path, which no longer has its leading slash.
    const std::string text = kAssetNotFoundLead + std::string(served_path);
    response.body.assign(text.begin(), text.end());
    return response;
  }
  response.status = 200;
  // The type is taken from served_path, not from the candidate that matched, so "/docs" answered
  // by "/docs.html" is typed from "docs".
  response.content_type = std::string(page_content_type(served_path, *found));
  response.body = std::move(*found);
  return response;
}

}  // namespace orvane::config
