/*
 * Reads a plugin command's named arguments from one JSON object, either the call's payload or an
 * object nested in it. Each wrong or missing key becomes a CommandError that names the command and
 * the key. A bytes payload, or a JSON value that is not an object, is replaced by one shared
 * static empty object, so the pointer a reader keeps is never null. Readers for nested objects
 * point into the parent's object and carry the command's name along.
 */
#include "platform/app/plugins/plugin_args.hpp"

#include <boost/json.hpp>

#include "platform/app/ipc/arg_errors.hpp"

namespace orvane {

namespace json = boost::json;

namespace {

const json::object& empty_object() {
  // Static, so readers that point at it stay valid for the whole program.
  static const json::object empty;
  return empty;
}

}  // namespace

PluginArgs::PluginArgs(const Call& call) : command_(call.name) {
  if (std::holds_alternative<Bytes>(call.payload)) {
    bytes_payload_ = true;
    object_ = &empty_object();
    return;
  }
  const auto* object = std::get<json::value>(call.payload).if_object();
  // An array, string or null payload reads like an empty object: every key is then missing, not
  // wrongly typed.
  object_ = object != nullptr ? object : &empty_object();
}

PluginArgs::PluginArgs(const json::object& object, std::string_view command)
    : object_(&object), command_(command) {}

CommandError PluginArgs::invalid(std::string_view key, std::string_view reason) const {
  return invalid_args(command_, key, reason);
}

std::string PluginArgs::type_error(const json::value& value, std::string_view expected) {
  return json_type_error(value, expected);
}

const json::value* PluginArgs::find(std::string_view key) const {
  const json::value* value = object_->if_contains(key);
  // A JSON null counts as absent, so optional readers give their fallback and required ones report
  // the key as missing.
  return value == nullptr || value->is_null() ? nullptr : value;
}

Result<const json::value*> PluginArgs::required(std::string_view key) const {
  // A bytes payload fails before the lookup, so the error says why instead of reporting a missing
  // key.
  if (bytes_payload_) return invalid(key, kPluginBytesPayloadText);
  const json::value* value = find(key);
  if (value == nullptr) {
    return invalid(key, missing_key_reason(command_, key));
  }
  return value;
}

Result<std::string> PluginArgs::string(std::string_view key) const {
  auto found = required(key);
  if (!found) return found.error();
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
  // Boost.JSON parses a non-negative integer that fits int64 as int64, so those count too; -1 is
  // refused.
  if (value.is_int64() && value.get_int64() >= 0) {
    return static_cast<std::uint64_t>(value.get_int64());
  }
  return invalid(key, type_error(value, "u64"));
}

Result<PluginArgs> PluginArgs::object(std::string_view key) const {
  if (bytes_payload_) return invalid(key, kPluginBytesPayloadText);
  const json::value* value = find(key);
  if (value == nullptr) return PluginArgs(empty_object(), command_);
  if (!value->is_object()) return invalid(key, type_error(*value, "a map"));
  // The nested reader borrows from this reader's object, so it must not outlive the call either.
  return PluginArgs(value->get_object(), command_);
}

}  // namespace orvane
