// The GTK3 + WebKitGTK 4.1 backend: the only code that knows GTK.
#pragma once

#include <string>
#include <string_view>

#include "platform/app/app_builder.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace orvane::gtk {

inline constexpr const char* kNoDisplayText = "cannot open the display";
inline constexpr const char* kNoDataFolderLead = "no folder for the webview's data: ";

class GtkBackend : public Backend {
 public:
  // bridge_bundle: the compiled web/bridge script injected into the app's own pages.
  explicit GtkBackend(std::string bridge_bundle);
  Result<std::unique_ptr<Application>> build(AppDefinition definition) override;

 private:
  std::string bridge_bundle_;
};

}  // namespace orvane::gtk
