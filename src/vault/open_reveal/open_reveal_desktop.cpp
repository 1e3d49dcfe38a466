/*
 * Implements FileLauncher with GIO and D-Bus: open turns the path into a file URI and launches the
 * default handler, and show_selected sends the URI to the ShowItems method of the session bus file
 * manager. Each GLib object is held by a unique_ptr whose deleter matches its free function, and
 * every GError goes to open_failed, which takes ownership.
 */
#include "vault/open_reveal/open_reveal_desktop.hpp"

#include <gio/gio.h>

#include <memory>
#include <string>

namespace orvane::vault {

namespace {

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
  void operator()(char* text) const { g_free(text); }
};
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GVariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// error may be null when GLib reports a failure without details; ownership passes here and it is
// freed on return.
CommandError open_failed(GError* error) {
  ErrorPtr owned(error);
  return fail_with(kOpenFailedLead, owned ? owned->message : "unknown error");
}

Result<std::string> file_uri(const std::string& path) {
  GError* error = nullptr;
  // g_filename_to_uri allocates the URI string, released by GFree; on failure it answers null and
  // sets error.
  std::unique_ptr<char, GFree> uri(g_filename_to_uri(path.c_str(), nullptr, &error));
  if (!uri) return open_failed(error);
  return std::string(uri.get());
}

class DesktopLauncher final : public FileLauncher {
 public:
  Result<void> open(const std::string& path) override {
    auto uri = file_uri(path);
    if (!uri) return uri.error();
    // Launches the handler the desktop registered for the file's content type; GIO never
    // executes the file itself.
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri->c_str(), nullptr, &error)) {
      return open_failed(error);
    }
    return {};
  }

  Result<void> show_selected(const std::string& path) override {
    auto uri = file_uri(path);
    if (!uri) return uri.error();
    GError* error = nullptr;
    std::unique_ptr<GDBusConnection, GObjectUnref> bus(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus) return open_failed(error);
    GVariantBuilder items;
    // ShowItems takes an array of URIs and a startup id, which is sent empty here.
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&items, "s", uri->c_str());
    // kShowItemsTimeout of 10 s becomes 10000 ms for the call.
    const int timeout_ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(kShowItemsTimeout).count());
    // The builder and the floating tuple from g_variant_new are consumed by the call; only the
    // reply needs freeing, and null means an error or no answer within the timeout.
    std::unique_ptr<GVariant, GVariantUnref> reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &error));
    if (!reply) return open_failed(error);
    return {};
  }
};

}  // namespace

FileLauncher& desktop_launcher() {
  static auto* launcher = new DesktopLauncher();  // never destroyed: used until _exit
  return *launcher;
}

}  // namespace orvane::vault
