// The tray icon on GTK: a StatusNotifier item (libayatana-appindicator3) with its menu.
//
// Design note: such an item has no tooltip, so the tooltip text becomes its title, which
// hosts show on hover. Its icon is looked up by name, so the image is written as a PNG into
// a folder of the application's cache that the item names as its icon folder. Without a
// StatusNotifier host on the desktop nothing is shown, and nothing fails.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "common/result.hpp"
#include "platform/app/ui/menu.hpp"

typedef struct _AppIndicator AppIndicator;

namespace orvane::gtk {

class GtkApp;

inline constexpr const char* kTrayIconLead = "cannot write the tray icon: ";
inline constexpr const char* kTrayIconName = "orvane-tray";

class GtkTray {
 public:
  // icon_folder: created when missing; the icon's PNG is replaced there.
  static Result<std::unique_ptr<GtkTray>> create(GtkApp& app, const TraySpec& tray_spec,
                                                 const std::string& icon_folder);
  ~GtkTray();
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;

 private:
  GtkTray() = default;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
};

}  // namespace orvane::gtk
