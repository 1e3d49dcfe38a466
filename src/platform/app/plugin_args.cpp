/*
 * Gives plugin handlers typed, checked access to the named arguments of one call. A PluginArgs
 * holds a pointer to a JSON object. That object is the call's payload when the payload is an
 * object, and otherwise a shared empty object, so a payload of any other kind reads as having no
 * keys. A bytes payload sets a flag that makes the typed accessors fail. Each accessor looks its
 * key up through find and turns a missing or mistyped value into a CommandError whose text names
 * the key, the command and, for a wrong type, what was found.
 */
#include "platform/app/plugin_args.hpp"

#include <boost/json.hpp>

namespace orvane {

namespace json = boost::json;

namespace {

// A function-local static, so the pointer handed out stays valid for the whole program and never
// points into a payload.
const json::object& empty_object() {
  static const json::object empty;
  return empty;
}

// Names the value a type error found. An int64 42 gives "integer `42`", and the string abc gives
// "string "abc"" because serialize adds the quotes. Arrays and maps are named without their
// contents.
std::string describe(const json::value& value) {
  switch (value.kind()) {
    case json::kind::null:
      return "null";
    case json::kind::bool_:
      return std::string("boolean `") + (value.get_bool() ? "true" : "false") + "`";
    case json::kind::int64:
      return "integer `" + std::to_string(value.get_int64()) + "`";
    case json::kind::uint64:
      return "integer `" + std::to_string(value.get_uint64()) + "`";
    case json::kind::double_:
      return "floating point `" + json::serialize(value) + "`";
    case json::kind::string:
      return "string " + json::serialize(value);
    case json::kind::array:
      return "sequence";
    case json::kind::object:
      return "map";
  }
  return "value";
}

}  // namespace

PluginArgs::PluginArgs(const Call& call) : command_(call.name) {
  if (std::holds_alternative<Bytes>(call.payload)) {
    bytes_payload_ = true;
    object_ = &empty_object();
    return;
  }
  // A JSON payload that is not an object, such as an array, leaves object_ on the empty object, so
  // a required key then reports as missing rather than as a wrong type.
  const auto* object = std::get<json::value>(call.payload).if_object();
  object_ = object != nullptr ? object : &empty_object();
}

// Only a pointer is kept, so the object, and the call payload it came from, must outlive this
// PluginArgs and every PluginArgs that object() derives from it.
PluginArgs::PluginArgs(const json::object& object, std::string_view command)
    : object_(&object), command_(command) {}

CommandError PluginArgs::invalid(std::string_view key, std::string_view reason) const {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command_;
  text += "`: ";
  text += reason;
  return CommandError(std::move(text));
}

std::string PluginArgs::type_error(const json::value& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

const json::value* PluginArgs::find(std::string_view key) const {
  const json::value* value = object_->if_contains(key);
  // An explicit null reads like an absent key, so the optional readers fall back to their defaults
  // for it.
  return value == nullptr || value->is_null() ? nullptr : value;
}

Result<const json::value*> PluginArgs::required(std::string_view key) const {
  if (bytes_payload_) return invalid(key, kPluginBytesPayloadText);
  const json::value* value = find(key);
  if (value == nullptr) {
    std::string reason = kPluginMissingKeyPattern;
    // The missing-key pattern's first placeholder takes the command and the second takes the key,
    // in that order.
    reason.replace(reason.find("{}"), 2, command_);
    reason.replace(reason.find("{}"), 2, key);
    return invalid(key, reason);
  }
  return value;
}

Result<std::string> PluginArgs::string(std::string_view key) const {
  auto found = required(key);
  if (!found) return found.error();
  // The reason reads like "invalid type: integer `42`, expected a string", wrapped by invalid with
  // the key and command.
  if (!(*found)->is_string()) return invalid(key, type_error(**found, "a string"));
  return std::string((*found)->get_string());
}

Result<std::optional<std::string>> PluginArgs::optional_string(std::string_view key) const {
  if (bytes_payload_) return invalid(key, kPluginBytesPayloadText);
  const json::value* value = find(key);
  if (value == nullptr) return std::optional<std::string>();
  if (!value->is_string()) return invalid(key, type_error(*value, "a string"));
  return std::optional<std::string>(std::string(value->get_string()));
}

Result<bool> PluginArgs::flag(std::string_view key, bool fallback) const {
  if (bytes_payload_) return invalid(key, kPluginBytesPayloadText);
  const json::value* value = find(key);
  if (value == nullptr) return fallback;
  if (!value->is_bool()) return invalid(key, type_error(*value, "a boolean"));
  return value->get_bool();
}

Result<std::uint64_t> PluginArgs::u64(std::string_view key) const {
  auto found = required(key);
  if (!found) return found.error();
  const json::value& value = **found;
  if (value.is_uint64()) return value.get_uint64();
  // A non-negative int64 is accepted as well, while -1, a floating-point 3.0 or a string "3" are
  // refused.
  if (value.is_int64() && value.get_int64() >= 0) {
    return static_cast<std::uint64_t>(value.get_int64());
  }
  return invalid(key, type_error(value, "u64"));
}

Result<PluginArgs> PluginArgs::object(std::string_view key) const {
  if (bytes_payload_) return invalid(key, kPluginBytesPayloadText);
  const json::value* value = find(key);
  // A missing map reads as empty rather than failing, so its optional members get their defaults
  // and its required ones report as missing.
  if (value == nullptr) return PluginArgs(empty_object(), command_);
  if (!value->is_object()) return invalid(key, type_error(*value, "a map"));
  return PluginArgs(value->get_object(), command_);
}

}  // namespace orvane
