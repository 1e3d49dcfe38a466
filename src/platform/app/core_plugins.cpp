/*
 * Implements the event, window and app plugin handlers against the call's AppHandle and registers
 * them ahead of six plugins that have only a name. Each handler answers its call exactly once
 * through the responder: with a value, with a CommandError for a bad argument or a failed close,
 * or with kNotSupportedText for any other command name. Arguments come from the call's JSON object
 * payload through member and string_member.
 */
#include "platform/app/core_plugins.hpp"

#include <boost/json.hpp>

#include "platform/app/app_handle.hpp"

namespace orvane {

namespace {

namespace json = boost::json;

CommandError argument_error(std::string_view key, std::string_view command) {
  // Fills the pattern's two placeholders in order, key then command, e.g. "invalid args `event`
  // for command `emit`: expected a string".
  std::string text = kCoreArgumentPattern;
  text.replace(text.find("{}"), 2, key);
  text.replace(text.find("{}"), 2, command);
  return CommandError(std::move(text));
}

const json::value* member(const Call& call, std::string_view key) {
  // A payload that is not a JSON object, or not JSON at all, reads as if every member were absent.
  const auto* value = std::get_if<json::value>(&call.payload);
  if (value == nullptr || !value->is_object()) return nullptr;
  return value->get_object().if_contains(key);
}

Result<std::string> string_member(const Call& call, std::string_view key) {
  const json::value* value = member(call, key);
  if (value == nullptr || !value->is_string()) return argument_error(key, call.name);
  return std::string(value->get_string());
}

json::value payload_member(const Call& call) {
  const json::value* value = member(call, "payload");
  // A missing payload member is sent as null.
  return value == nullptr ? json::value(nullptr) : *value;
}

void handle_event(Call& call) {
  if (call.name == "emit" || call.name == "emit_to") {
    std::string target;
    // target is read before event, so a call missing both reports target.
    if (call.name == "emit_to") {
      auto label = string_member(call, "target");
      if (!label) return call.responder.answer(label.error());
      target = std::move(*label);
    }
    auto event = string_member(call, "event");
    if (!event) return call.responder.answer(event.error());
    if (call.name == "emit") {
      call.app->emit(*event, payload_member(call));
    } else {
      call.app->emit_to(target, *event, payload_member(call));
    }
    return call.responder.answer(json::value(nullptr));
  }
  call.responder.answer(CommandError(kNotSupportedText));
}

void handle_window(Call& call) {
  if (call.name == "close") {
    auto window = call.app->get_window(call.window_label);
    // When no window has the calling label, the call still answers null.
    if (window) {
      auto closed = window->close();
      if (!closed) return call.responder.answer(closed.error());
    }
    return call.responder.answer(json::value(nullptr));
  }
  call.responder.answer(CommandError(kNotSupportedText));
}

void handle_app(Call& call) {
  if (call.name == "name") return call.responder.answer(json::value(call.app->product_name()));
  if (call.name == "version") return call.responder.answer(json::value(call.app->version()));
  if (call.name == "identifier") return call.responder.answer(json::value(call.app->identifier()));
  call.responder.answer(CommandError(kNotSupportedText));
}

Plugin with_handler(const char* name, void (*handle)(Call&)) {
  Plugin plugin = unsupported_plugin(name);
  plugin.handle = handle;
  return plugin;
}

}  // namespace

std::vector<Plugin> core_plugins() {
  std::vector<Plugin> plugins;
  plugins.push_back(with_handler("event", &handle_event));
  plugins.push_back(with_handler("window", &handle_window));
  plugins.push_back(with_handler("app", &handle_app));
  // The plugins without a handler follow the three with one, making nine in this order.
  for (const char* name : {"webview", "path", "image", "menu", "resources", "tray"}) {
    plugins.push_back(unsupported_plugin(name));
  }
  return plugins;
}

}  // namespace orvane
