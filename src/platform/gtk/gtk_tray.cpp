/*
 * Builds the tray item. The icon is first saved as a PNG in the icon folder. The popup menu is
 * then built from the tray's description and attached to an indicator that finds the icon by name
 * in that folder. GtkTray holds the indicator and the menu until its destructor releases them.
 */
#include "platform/gtk/gtk_tray.hpp"

#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <cstdio>

#include "platform/gtk/gtk_app.hpp"
#include "platform/gtk/gtk_menu.hpp"
#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"

namespace orvane::gtk {

namespace {

// Written beside its final name and renamed over it, so a second instance never reads a
// half-written icon.
Result<void> write_icon(const RgbaImage& icon, const std::string& folder) {
  // Fails before any pixels are written if the folder cannot be made.
  auto created = os::create_folders(folder);
  if (!created) return fail_with(kTrayIconLead, created.message());
  GBytes* bytes = g_bytes_new(icon.pixels.data(), icon.pixels.size());
  // Rows are packed RGBA at four bytes per pixel, so the stride is the width times 4: a
  // 32-pixel-wide icon gives 128.
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  g_bytes_unref(bytes);
  const std::string path = folder + "/" + kTrayIconName + ".png";
  // The process id in the temporary name keeps two instances writing at the same time from sharing
  // one file.
  const std::string temp = path + "." + std::to_string(::getpid()) + ".tmp";
  GError* error = nullptr;
  const gboolean saved = gdk_pixbuf_save(pixbuf, temp.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return fail_with(kTrayIconLead, text);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    return fail_with(kTrayIconLead, os::last_error_text());
  }
  return {};
}

}  // namespace

Result<std::unique_ptr<GtkTray>> GtkTray::create(GtkApp& app, const TraySpec& tray_spec,
                                                 const std::string& icon_folder) {
  auto written = write_icon(tray_spec.icon, icon_folder);
  // No menu or indicator is built when the icon cannot be written.
  if (!written) return written.error();

  std::unique_ptr<GtkTray> tray(new GtkTray());
  MenuEventHandler handler = tray_spec.on_menu_event;
  auto action = std::make_shared<const MenuAction>([&app, handler](const MenuTarget& target) {
    // Standard items are ignored in the tray. Only the tray's own item ids reach the handler, and
    // the app is captured by reference.
    if (handler && !target.standard) handler(app, target.id);
  });
  tray->menu_ = build_popup_menu(tray_spec.menu, action);
  // Takes ownership of the floating menu so that the destructor's unref balances it.
  g_object_ref_sink(tray->menu_);
  gtk_widget_show_all(tray->menu_);

  tray->indicator_ =
      app_indicator_new_with_path(app.identifier().c_str(), kTrayIconName,
                                  APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_folder.c_str());
  app_indicator_set_title(tray->indicator_, tray_spec.tooltip.c_str());
  app_indicator_set_menu(tray->indicator_, GTK_MENU(tray->menu_));
  app_indicator_set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

GtkTray::~GtkTray() {
  if (indicator_ != nullptr) g_object_unref(indicator_);
  if (menu_ != nullptr) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
}

}  // namespace orvane::gtk
