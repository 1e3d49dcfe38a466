// The page server of the application's scheme, answering every request from the embedded
// asset table. Requests for paths that match nothing get the application shell, so client-side
// routes load; files are decompressed on the calling (worker) thread on every request.
#pragma once

#include <string>
#include <string_view>

#include "config/embedded_assets.hpp"
#include "platform/app/ipc/page_source.hpp"

namespace orvane::config {

inline constexpr const char* kAppShellKey = "/index.html";
inline constexpr const char* kAssetNotFoundLead = "asset not found: ";

class EmbeddedPageSource final : public PageSource {
 public:
  // The table is a view: what it points into must outlive the source. app_origin, the origin
  // of the application's pages ("orvane://localhost"), goes into Access-Control-Allow-Origin.
  EmbeddedPageSource(EmbeddedAssetTable table, std::string app_origin);

  // request_path is percent-decoded and starts with "/". Looks up the key itself, then with
  // ".html", then with "/index.html", then the shell.
  PageResponse serve(std::string_view request_path) const override;

 private:
  EmbeddedAssetTable table_;
  std::string allowed_origin_;
};

}  // namespace orvane::config
