// The process entry: start-up with the GTK backend and what the executable carries. The one
// argument read here is the automation flag (end-to-end tests through WebDriver).
#include <string>
#include <vector>

#include "config/embedded_assets.hpp"
#include "lib/run.hpp"
#include "platform/app/ui/automation.hpp"
#include "platform/gtk/embedded.hpp"
#include "platform/gtk/gtk_backend.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  orvane::gtk::GtkBackend backend{std::string(orvane::embedded::bridge_bundle()),
                                  {.automation = orvane::automation_requested(arguments)}};
  orvane::run(backend, orvane::ExecutableResources{orvane::embedded::window_icon_png(),
                                                   orvane::config::embedded_asset_table()});
}
