// The process entry: start-up with the GTK backend and what the executable carries.
#include "config/embedded_assets.hpp"
#include "lib/run.hpp"
#include "platform/gtk/embedded.hpp"
#include "platform/gtk/gtk_backend.hpp"

int main() {
  orvane::gtk::GtkBackend backend{std::string(orvane::embedded::bridge_bundle())};
  orvane::run(backend, orvane::ExecutableResources{orvane::embedded::window_icon_png(), orvane::config::embedded_asset_table()});
}
