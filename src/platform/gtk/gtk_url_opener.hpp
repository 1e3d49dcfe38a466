// Launching the desktop's handler for an outside address through GIO (the shell plugin's open
// and links that leave the application).
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/app/plugins/outside_links.hpp"

namespace orvane::gtk {

class GtkApp;

// Hands a checked address (checked_outside_url) to the default handler of its scheme,
// without waiting; done, when given, runs on the event loop with the outcome.
void launch_outside_address(GtkWindow* parent, const std::string& url, UrlOpener::Done done = {});

class GioUrlOpener : public UrlOpener {
 public:
  explicit GioUrlOpener(GtkApp& app) : app_(app) {}
  void open(std::string_view parent_label, std::string url, Done done) override;

 private:
  GtkApp& app_;
};

}  // namespace orvane::gtk
