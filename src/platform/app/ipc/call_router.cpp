/*
 * Judges each incoming call in a fixed order (invoke key, origin, plugin grant, payload) and hands
 * what passes to the named plugin or to the program's handler. Every refusal is answered through
 * the call's own responder.
 */
#include "platform/app/ipc/call_router.hpp"

#include <cstdlib>

#include "platform/app/ipc/app_origin.hpp"
#include "platform/app/ipc/invoke_key.hpp"

namespace orvane {

CallRouter::CallRouter(std::string invoke_key, std::vector<Plugin> plugins, InvokeHandler handler,
                       PluginPermission permission)
    : invoke_key_(std::move(invoke_key)),
      plugins_(std::move(plugins)),
      handler_(std::move(handler)),
      permission_(std::move(permission)) {
  // Pairwise check over all plugins: a duplicate name ends the process at construction, so the
  // first match in find_plugin is the only one.
  for (std::size_t i = 0; i < plugins_.size(); ++i) {
    for (std::size_t j = i + 1; j < plugins_.size(); ++j) {
      if (plugins_[i].name == plugins_[j].name) std::abort();  // invariant: one plugin per name
    }
  }
}

const Plugin* CallRouter::find_plugin(std::string_view name) const {
  for (const auto& plugin : plugins_) {
    if (plugin.name == name) return &plugin;
  }
  return nullptr;
}

CallRoute CallRouter::route(IncomingCall incoming, AppHandle& app) const {
  Responder& responder = incoming.responder;
  // An absent header is refused like a wrong key, before anything else about the call is looked
  // at.
  if (!incoming.invoke_key || !same_invoke_key(invoke_key_, *incoming.invoke_key)) {
    responder.answer(CommandError(kInvalidInvokeKeyText));
    return CallRoute::refused_key;
  }
  if (!is_app_origin(incoming.page_url)) {
    responder.answer(CommandError(not_allowed_by_acl_text(incoming.command)));
    return CallRoute::refused_origin;
  }

  PluginCommand target;
  const bool is_plugin = split_plugin_command(incoming.command, target);
  // Without a permission function, every plugin command is refused.
  if (is_plugin && (!permission_ || !permission_(incoming.window_label, incoming.command))) {
    responder.answer(CommandError(not_allowed_by_acl_text(incoming.command)));
    return CallRoute::refused_grant;
  }
  // Checked after the grant, so a refused caller gets the refusal text whatever its body held.
  if (incoming.payload_error) {
    responder.answer(CommandError(*incoming.payload_error));
    return CallRoute::bad_payload;
  }
  if (is_plugin) {
    const Plugin* plugin = find_plugin(target.plugin);
    if (plugin == nullptr) {
      responder.answer(CommandError(plugin_not_found_text(target.plugin)));
      return CallRoute::plugin_not_found;
    }
    // The plugin receives only the command part that split_plugin_command separated. The responder
    // moves into the call, so from here the call owns the answer.
    Call call{std::string(target.command), std::move(incoming.payload),
              std::move(incoming.window_label), &app, std::move(incoming.responder)};
    if (plugin->handle) {
      plugin->handle(call);
    } else {
      // A plugin without a handle still answers, so the page's promise settles.
      call.responder.answer(CommandError(kNotSupportedText));
    }
    return CallRoute::to_plugin;
  }

  Call call{std::move(incoming.command), std::move(incoming.payload),
            std::move(incoming.window_label), &app, std::move(incoming.responder)};
  if (handler_ && handler_(call)) return CallRoute::to_handler;
  // An unhandled call is left untouched by the handler, so its responder is still ours.
  call.responder.answer(CommandError(command_not_found_text(call.name)));
  return CallRoute::not_found;
}

}  // namespace orvane
