// Judging and routing every call a page makes.
//
// Design note: one function decides, in a fixed order, and the order is the security
// boundary: the invoke key first (constant time), then that the calling webview shows the
// application's own origin, then, for a plugin command, the calling window's grant, and only
// then the plugin or the program's own handler. Nothing of a refused call runs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/ipc/call.hpp"
#include "platform/app/ipc/refusal_texts.hpp"  // the texts of refused calls
#include "platform/app/plugins/plugin.hpp"

namespace orvane {

class AppHandle;

// Receives every call to a non-plugin command; answers whether it took the call.
using InvokeHandler = std::function<bool(Call& call)>;
// Whether the window with this label may call this plugin command ("plugin:window|close").
using PluginPermission =
    std::function<bool(std::string_view window_label, std::string_view command_key)>;

// A call as the backend receives it, before any check.
struct IncomingCall {
  std::string command;                    // as sent, percent-decoded
  std::optional<std::string> invoke_key;  // the header's value; nullopt when absent
  std::string page_url;                   // what the calling webview shows now
  std::string window_label;               // "" when the webview belongs to no window
  Payload payload;
  // Set when the body could not be read as arguments; answered once the call passed the checks.
  std::optional<std::string> payload_error;
  Responder responder;
};

enum class CallRoute {
  refused_key,
  refused_origin,
  refused_grant,
  bad_payload,
  plugin_not_found,
  to_plugin,
  to_handler,
  not_found,
};

class CallRouter {
 public:
  // plugins: the framework's own first, then the registered ones; names are unique.
  CallRouter(std::string invoke_key, std::vector<Plugin> plugins, InvokeHandler handler,
             PluginPermission permission);

  // Judges the call and hands it on, or answers the refusal through its responder.
  // Runs on the event-loop thread.
  CallRoute route(IncomingCall call, AppHandle& app) const;

  const std::vector<Plugin>& plugins() const { return plugins_; }

 private:
  const Plugin* find_plugin(std::string_view name) const;

  std::string invoke_key_;
  std::vector<Plugin> plugins_;
  InvokeHandler handler_;
  PluginPermission permission_;
};

}  // namespace orvane
