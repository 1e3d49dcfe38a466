// A PageSource that serves the files of one folder, with the fallbacks of the embedded page
// server: the path itself, then with ".html", then with "/index.html", then "/index.html".
// The end-to-end tests' page sets are served by it; content types come from the same table
// as the embedded server's, so a test page is typed as the application's pages are.
#pragma once

#include <string>

#include "platform/app/ipc/page_source.hpp"

namespace orvane {

class FolderPageSource : public PageSource {
 public:
  explicit FolderPageSource(std::string folder);
  PageResponse serve(std::string_view request_path) const override;

 private:
  std::string folder_;
};

}  // namespace orvane
