// The desktop launcher's D-Bus road, against a file manager of our own on a private bus:
// the real call is made and checked, and no program is started.
#include "vault/open_reveal/open_reveal_desktop.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <future>
#include <mutex>
#include <thread>

#include "platform/os/process.hpp"
#include "support/temp_dir.hpp"

namespace orvane::vault {
namespace {

constexpr const char* kFileManagerXml =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='URIs' direction='in'/>"
    "<arg type='s' name='StartupId' direction='in'/></method>"
    "</interface></node>";

// A private session bus with a FileManager1 service that records what it was asked to show.
class FakeFileManager {
 public:
  bool start() {
    os::ProcessSpec launch;
    launch.program = "dbus-daemon";
    launch.arguments = {"--session", "--fork", "--print-address=1", "--print-pid=1"};
    launch.time_limit = std::chrono::seconds(20);
    auto run = os::run_process(launch);
    if (!run || !run->succeeded()) return false;
    const auto newline = run->out.find('\n');
    address_ = run->out.substr(0, newline);
    daemon_pid_ = std::atoi(run->out.c_str() + newline + 1);

    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    std::promise<bool> owned;
    thread_ = std::thread([this, &owned] { serve(owned); });
    return owned.get_future().get();
  }

  ~FakeFileManager() {
    if (loop_ != nullptr) {
      g_main_loop_quit(loop_);
      if (thread_.joinable()) thread_.join();
      g_main_loop_unref(loop_);
      g_main_context_unref(context_);
    }
    if (daemon_pid_ > 0) ::kill(daemon_pid_, SIGTERM);
  }

  const std::string& address() const { return address_; }
  std::vector<std::string> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  void serve(std::promise<bool>& owned) {
    g_main_context_push_thread_default(context_);
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (bus == nullptr) {
      g_clear_error(&error);
      owned.set_value(false);
      return;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kFileManagerXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&FakeFileManager::on_call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0],
                                      &vtable, this, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    guint32 result = 0;
    if (reply != nullptr) {
      g_variant_get(reply, "(u)", &result);
      g_variant_unref(reply);
    }
    g_clear_error(&error);
    owned.set_value(result == 1);  // the primary owner
    g_main_loop_run(loop_);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_dbus_node_info_unref(node);
    g_main_context_pop_thread_default(context_);
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer self_pointer) {
    auto* self = static_cast<FakeFileManager*>(self_pointer);
    if (std::string_view(method) == "ShowItems") {
      GVariantIter* uris = nullptr;
      const gchar* startup = nullptr;
      g_variant_get(parameters, "(as&s)", &uris, &startup);
      const gchar* uri = nullptr;
      std::lock_guard lock(self->mutex_);
      while (g_variant_iter_next(uris, "&s", &uri)) self->shown_.emplace_back(uri);
      g_variant_iter_free(uris);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  std::string address_;
  int daemon_pid_ = 0;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> shown_;
};

TEST(DesktopLauncher, AsksTheFileManagerToShowTheItemByItsUri) {
  FakeFileManager file_manager;
  if (!file_manager.start()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
  // The launcher's first use of the session bus reads this; nothing in this process used
  // the bus before.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", file_manager.address().c_str(), 1);

  testing::TempDir dir;
  const std::string item = dir.write("Caf\xC3\xA9 #1/Notes & more", "x");
  auto shown = desktop_launcher().show_selected(item);
  ASSERT_TRUE(shown.ok()) << shown.message();
  gchar* expected = g_filename_to_uri(item.c_str(), nullptr, nullptr);
  EXPECT_EQ(file_manager.shown(), std::vector<std::string>{expected});
  EXPECT_NE(std::string(expected).find("%23"), std::string::npos) << "the URI must be escaped";
  g_free(expected);
}

}  // namespace
}  // namespace orvane::vault
