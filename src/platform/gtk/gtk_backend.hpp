// The GTK3 + WebKitGTK 4.1 backend: the only code that knows GTK.
#pragma once

#include <string>
#include <string_view>

#include "platform/app/app_builder.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace orvane::gtk {

inline constexpr const char* kNoDisplayText = "cannot open the display";
inline constexpr const char* kNoDataFolderLead = "no folder for the webview's data: ";

struct GtkBackendOptions {
  // Let a WebDriver service drive the windows (the command line's automation flag).
  bool automation = false;
};

class GtkBackend : public Backend {
 public:
  // bridge_bundle: the compiled web/bridge script injected into the app's own pages.
  explicit GtkBackend(std::string bridge_bundle, GtkBackendOptions options = {});
  Result<std::unique_ptr<Application>> build(AppDefinition definition) override;

 private:
  std::string bridge_bundle_;
  GtkBackendOptions options_;
};

}  // namespace orvane::gtk
