/*
 * Implements the event, window and app plugins as plain functions installed over
 * unsupported_plugin. Each handler picks its command by comparing call.name and answers through
 * call.responder once on each path. listen and unlisten read their arguments through PluginArgs,
 * while emit and emit_to use the local member helpers, whose shorter error names only the key and
 * the command. Listener registrations live per window in the application's PageListeners, and
 * emitted events go straight to the AppHandle. Window commands look the window up by label on
 * every call, and any command a handler does not recognise answers kNotSupportedText.
 */
#include "platform/app/plugins/core_plugins.hpp"

#include <boost/json.hpp>

#include "platform/app/app_handle.hpp"
#include "platform/app/ipc/page_listeners.hpp"
#include "platform/app/plugins/plugin_args.hpp"

namespace orvane {

namespace {

namespace json = boost::json;

// The key fills the first placeholder and the command the second. A bad event for emit gives
// "invalid args `event` for command `emit`: expected a string".
CommandError argument_error(std::string_view key, std::string_view command) {
  std::string text = kCoreArgumentPattern;
  text.replace(text.find("{}"), 2, key);
  text.replace(text.find("{}"), 2, command);
  return CommandError(std::move(text));
}

// Returns null when the payload is bytes or JSON other than an object, so string_member then fails
// and payload_member yields null.
const json::value* member(const Call& call, std::string_view key) {
  const auto* value = std::get_if<json::value>(&call.payload);
  if (value == nullptr || !value->is_object()) return nullptr;
  return value->get_object().if_contains(key);
}

Result<std::string> string_member(const Call& call, std::string_view key) {
  const json::value* value = member(call, key);
  if (value == nullptr || !value->is_string()) return argument_error(key, call.name);
  return std::string(value->get_string());
}

// Copies the member out of the payload. An absent payload is emitted as null.
json::value payload_member(const Call& call) {
  const json::value* value = member(call, "payload");
  return value == nullptr ? json::value(nullptr) : *value;
}

// listen {event} answers the listener's id; unlisten {event, eventId}. The bridge delivers
// events itself; the registration only tells the application that the page takes its
// window's close requests.
void listen_or_unlisten(Call& call) {
  const PluginArgs args(call);
  auto event = args.string("event");
  if (!event) return call.responder.answer(event.error());
  // An empty name passes the string check, so it is refused on its own here.
  if (event->empty()) return call.responder.answer(args.invalid("event", kEmptyEventNameReason));
  PageListeners& listeners = page_listeners(*call.app);
  if (call.name == "listen") {
    // The answer is the id that add returns, which the page later sends back as eventId.
    return call.responder.answer(json::value(listeners.add(call.window_label, *event)));
  }
  // eventId is read only for unlisten and only after the event name, so a bad name is reported
  // first.
  auto id = args.u64("eventId");
  if (!id) return call.responder.answer(id.error());
  listeners.remove(call.window_label, *event, *id);
  call.responder.answer(json::value(nullptr));
}

void handle_event(Call& call) {
  if (call.name == "listen" || call.name == "unlisten") return listen_or_unlisten(call);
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

void answer_done(Call& call, const Result<void>& done) {
  if (!done) return call.responder.answer(done.error());
  call.responder.answer(json::value(nullptr));
}

// close, destroy and start_dragging act on the calling window; is_focused {label?} asks
// about the window with that label, the calling one without it.
void handle_window(Call& call) {
  const bool acts = call.name == "close" || call.name == "destroy" || call.name == "start_dragging";
  if (acts) {
    auto window = call.app->get_window(call.window_label);
    // When the calling window no longer exists, these commands succeed with null rather than fail,
    // unlike is_focused below.
    if (!window) return call.responder.answer(json::value(nullptr));
    if (call.name == "close") return answer_done(call, window->close());
    if (call.name == "destroy") return answer_done(call, window->destroy());
    return answer_done(call, window->start_dragging());
  }
  if (call.name == "is_focused") {
    auto label = PluginArgs(call).optional_string("label");
    if (!label) return call.responder.answer(label.error());
    // Without a label, the calling window is the one asked about.
    auto window = call.app->get_window(label->value_or(call.window_label));
    if (!window) return call.responder.answer(CommandError(kWindowNotFoundText));
    return call.responder.answer(json::value(window->is_focused()));
  }
  call.responder.answer(CommandError(kNotSupportedText));
}

void handle_app(Call& call) {
  if (call.name == "name") return call.responder.answer(json::value(call.app->product_name()));
  if (call.name == "version") return call.responder.answer(json::value(call.app->version()));
  if (call.name == "identifier") return call.responder.answer(json::value(call.app->identifier()));
  call.responder.answer(CommandError(kNotSupportedText));
}

// Keeps everything unsupported_plugin sets up for the name and replaces only the handler.
Plugin with_handler(const char* name, void (*handle)(Call&)) {
  Plugin plugin = unsupported_plugin(name);
  plugin.handle = handle;
  return plugin;
}

}  // namespace

// The three handled plugins come first, then the six whose commands all go unsupported.
std::vector<Plugin> core_plugins() {
  std::vector<Plugin> plugins;
  plugins.push_back(with_handler("event", &handle_event));
  plugins.push_back(with_handler("window", &handle_window));
  plugins.push_back(with_handler("app", &handle_app));
  for (const char* name : {"webview", "path", "image", "menu", "resources", "tray"}) {
    plugins.push_back(unsupported_plugin(name));
  }
  return plugins;
}

}  // namespace orvane
