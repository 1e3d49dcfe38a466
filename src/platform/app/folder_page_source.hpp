// A PageSource that serves the files of one folder, with the fallbacks of the embedded page
// server: the path itself, then with ".html", then with "/index.html", then "/index.html".
// Used until the embedded asset table is wired, and by the end-to-end tests' page sets.
#pragma once

#include <string>

#include "platform/app/page_source.hpp"

namespace orvane {

inline constexpr const char* kAssetNotFoundPattern = "asset not found: {}";

class FolderPageSource : public PageSource {
 public:
  explicit FolderPageSource(std::string folder);
  PageResponse serve(std::string_view request_path) const override;

  // The content type for a file name, by its extension.
  static std::string content_type_for(std::string_view path);

 private:
  std::string folder_;
};

}  // namespace orvane
