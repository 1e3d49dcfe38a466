/*
 * Reads typed arguments out of a call's JSON payload for command handlers, and turns every
 * mismatch into an invalid-args error that names the command and the key. Each reader first asks
 * in_table whether the command's row lists this key with this kind, then looks the key up.
 * Required readers refuse an absent key. Optional readers take absent or null as nothing but
 * refuse a payload that is not a map. Every reader refuses a bytes payload, and arg_kind_name
 * supplies the kind's words for the table message.
 */
#include "lib/args.hpp"

#include <boost/json.hpp>
#include <cmath>

#include "lib/dispatch.hpp"
#include "platform/app/ipc/arg_errors.hpp"

namespace orvane {

std::string_view arg_kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::string:
      return "string";
    case ArgKind::optional_string:
      return "optional string";
    case ArgKind::optional_u64:
      return "optional unsigned integer";
    case ArgKind::string_array:
      return "array of strings";
    case ArgKind::byte_array:
      return "array of byte values";
  }
  // Reached only for a value outside the enumerators listed above.
  return "value";
}

}  // namespace orvane

namespace orvane::args {

namespace json = boost::json;

namespace {

CommandError invalid(const Call& call, std::string_view key, std::string_view reason) {
  return invalid_args(call.name, key, reason);
}

Result<void> in_table(const Call& call, std::string_view key, ArgKind kind) {
  const CommandRow* row = find_command(call.name);
  if (row == nullptr) return {};
  for (const ArgRule& arg : row->args) {
    // The key and the kind must both match: a row that gives "path" as a string refuses
    // optional_string_arg for "path".
    if (arg.key == key && arg.kind == kind) return {};
  }
  return invalid(
      call, key,
      fill_command_and_key(kNotInTablePattern, call.name, key) + std::string(arg_kind_name(kind)));
}

// The value under key: nullptr when absent (or when the payload is not an object).
Result<const json::value*> lookup(const Call& call, std::string_view key) {
  // The bytes check comes first, so even an optional reader fails on a bytes payload instead of
  // returning nothing.
  if (std::holds_alternative<Bytes>(call.payload)) {
    return invalid(call, key, fill_command_and_key(kBytesPayloadReason, call.name, key));
  }
  const auto& payload = std::get<json::value>(call.payload);
  const json::object* object = payload.if_object();
  // A JSON payload that is not an object reads as absent: required readers then report a missing
  // key, and optional readers have already refused it in payload_is_object.
  if (object == nullptr) return static_cast<const json::value*>(nullptr);
  return object->if_contains(key);
}

Result<const json::value*> required(const Call& call, std::string_view key) {
  auto found = lookup(call, key);
  if (!found) return found;
  if (*found == nullptr) return invalid(call, key, missing_key_reason(call.name, key));
  return found;
}

std::optional<std::uint64_t> as_u64(const json::value& value) {
  // A non-negative integer may be held as either int64 or uint64, so both forms are accepted; a
  // double such as 1.0 is not.
  if (value.is_uint64()) return value.get_uint64();
  if (value.is_int64() && value.get_int64() >= 0)
    return static_cast<std::uint64_t>(value.get_int64());
  return std::nullopt;
}

}  // namespace

Result<std::string> string_arg(const Call& call, std::string_view key) {
  if (auto listed = in_table(call, key, ArgKind::string); !listed) return listed.error();
  auto found = required(call, key);
  if (!found) return found.error();
  const json::value& value = **found;
  // A number or null under a required string key is a type error, not a missing key.
  if (!value.is_string()) return invalid(call, key, json_type_error(value, "a string"));
  return std::string(value.get_string());
}

namespace {

// An optional key of a payload that is no object at all: refused like a missing required key
// is, rather than read as absent.
Result<void> payload_is_object(const Call& call, std::string_view key) {
  if (const auto* payload = std::get_if<json::value>(&call.payload);
      payload && !payload->is_object()) {
    return invalid(call, key, json_type_error(*payload, "a map"));
  }
  return {};
}

}  // namespace

Result<std::optional<std::string>> optional_string_arg(const Call& call, std::string_view key) {
  if (auto listed = in_table(call, key, ArgKind::optional_string); !listed) return listed.error();
  if (auto object = payload_is_object(call, key); !object) return object.error();
  auto found = lookup(call, key);
  if (!found) return found.error();
  // An explicit null is read the same as an absent key.
  if (*found == nullptr || (*found)->is_null()) return std::optional<std::string>();
  const json::value& value = **found;
  if (!value.is_string()) return invalid(call, key, json_type_error(value, "a string"));
  return std::optional<std::string>(std::string(value.get_string()));
}

Result<std::optional<std::uint64_t>> optional_u64_arg(const Call& call, std::string_view key) {
  if (auto listed = in_table(call, key, ArgKind::optional_u64); !listed) return listed.error();
  if (auto object = payload_is_object(call, key); !object) return object.error();
  auto found = lookup(call, key);
  if (!found) return found.error();
  if (*found == nullptr || (*found)->is_null()) return std::optional<std::uint64_t>();
  const json::value& value = **found;
  // A negative integer has the right type but the wrong range, so it is a value error. A string
  // such as "1" falls through to the type error below.
  if (value.is_int64() && value.get_int64() < 0) {
    return invalid(call, key, json_value_error(value, "u64"));
  }
  auto number = as_u64(value);
  if (!number) return invalid(call, key, json_type_error(value, "u64"));
  return std::optional<std::uint64_t>(*number);
}

Result<std::vector<std::string>> string_array_arg(const Call& call, std::string_view key) {
  if (auto listed = in_table(call, key, ArgKind::string_array); !listed) return listed.error();
  auto found = required(call, key);
  if (!found) return found.error();
  const json::value& value = **found;
  if (!value.is_array()) return invalid(call, key, json_type_error(value, "a sequence"));
  std::vector<std::string> items;
  items.reserve(value.get_array().size());
  for (const auto& item : value.get_array()) {
    // One non-string item fails the whole array, and no partial list is returned.
    if (!item.is_string()) return invalid(call, key, json_type_error(item, "a string"));
    items.emplace_back(item.get_string());
  }
  return items;
}

Result<Bytes> byte_array_arg(const Call& call, std::string_view key) {
  if (auto listed = in_table(call, key, ArgKind::byte_array); !listed) return listed.error();
  auto found = required(call, key);
  if (!found) return found.error();
  const json::value& value = **found;
  if (!value.is_array()) return invalid(call, key, json_type_error(value, "a sequence"));
  Bytes bytes;
  bytes.reserve(value.get_array().size());
  for (const auto& item : value.get_array()) {
    auto number = as_u64(item);
    if (!number) {
      // A negative integer is a value error, while a string, double or other non-integer is a type
      // error.
      if (item.is_int64()) return invalid(call, key, json_value_error(item, "u8"));
      return invalid(call, key, json_type_error(item, "u8"));
    }
    // 256 is a value error, and 0 to 255 fit in one byte exactly.
    if (*number > 255) return invalid(call, key, json_value_error(item, "u8"));
    bytes.push_back(static_cast<std::uint8_t>(*number));
  }
  return bytes;
}

}  // namespace orvane::args
