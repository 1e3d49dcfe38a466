// Putting an application together: the builder collects plugins, the invoke handler, the
// set-up hook and the hooks that serve pages and judge plugin calls; a backend builds the
// running application from it and the settings the application context supplies.
//
// Design note: the builder draws the run's invoke key when it is created, so exactly one key
// exists per run and nothing else can choose it. Everything here is GTK-free; the gtk
// backend and the fake implement Backend and Application.
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "platform/app/ipc/call_router.hpp"
#include "platform/app/ipc/page_source.hpp"
#include "platform/app/plugins/plugin.hpp"
#include "platform/app/ui/image.hpp"
#include "platform/app/ui/window.hpp"

namespace orvane {

class AppHandle;

// Called once, on the event-loop thread, after the windows of the configuration exist.
using SetupHook = std::function<Result<void>(AppHandle& app)>;

// What the framework reads of the application context.
struct AppSettings {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the per-user folders
  std::vector<WindowSpec> windows;
  std::optional<RgbaImage> default_window_icon;
  boost::json::object plugin_settings;  // one entry per plugin name that has settings
  // The boot record's `service`, handed to every page: the online service's settings or null.
  boost::json::value page_service = nullptr;
};

// Everything a backend needs to build the application.
struct AppDefinition {
  std::string invoke_key;
  std::vector<Plugin> plugins;  // registration order
  InvokeHandler invoke_handler;
  SetupHook setup;
  std::shared_ptr<const PageSource> page_source;
  PluginPermission plugin_permission;
  AppSettings settings;
};

class Application {
 public:
  virtual ~Application() = default;
  // Runs the event loop on the calling (main) thread until the application ends: on its first
  // event it creates the configured windows and runs the set-up hook (start_application).
  // Answers the exit status the loop ended with, or the start failure's message.
  virtual Result<int> run() = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Result<std::unique_ptr<Application>> build(AppDefinition definition) = 0;
};

// Refuses every plugin command: the safe default until the permission tables are set.
bool refuse_every_plugin_command(std::string_view window_label, std::string_view command_key);

class AppBuilder {
 public:
  AppBuilder();  // draws the invoke key of this run

  const std::string& invoke_key() const { return definition_.invoke_key; }

  // Plugins are kept in registration order; a second plugin of the same name is a fault.
  AppBuilder& plugin(Plugin plugin);
  AppBuilder& invoke_handler(InvokeHandler handler);
  AppBuilder& setup(SetupHook hook);
  AppBuilder& page_source(std::shared_ptr<const PageSource> source);
  AppBuilder& plugin_permission(PluginPermission permission);

  const std::vector<Plugin>& plugins() const { return definition_.plugins; }

  // Hands everything to the backend. The builder is spent afterwards.
  Result<std::unique_ptr<Application>> build(Backend& backend, AppSettings settings) &&;

 private:
  AppDefinition definition_;
};

}  // namespace orvane
