#include "lib/args.hpp"

#include <boost/json.hpp>
#include <cmath>

namespace orvane::args {

namespace json = boost::json;

namespace {

std::string fill(std::string_view pattern, std::string_view command, std::string_view key) {
  std::string text(pattern);
  auto replace = [&](std::string_view name, std::string_view value) {
    const auto at = text.find(name);
    if (at != std::string::npos) text.replace(at, name.size(), value);
  };
  replace("{command}", command);
  replace("{key}", key);
  return text;
}

CommandError invalid(const Call& call, std::string_view key, std::string_view reason) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += call.name;
  text += "`: ";
  text += reason;
  return CommandError(std::move(text));
}

// How the reader names a value it did not expect, as in "invalid type: integer `-1`".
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

std::string type_error(const json::value& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// The value under key: nullptr when absent (or when the payload is not an object).
Result<const json::value*> lookup(const Call& call, std::string_view key) {
  if (std::holds_alternative<Bytes>(call.payload)) {
    return invalid(call, key, fill(kBytesPayloadReason, call.name, key));
  }
  const auto& payload = std::get<json::value>(call.payload);
  const json::object* object = payload.if_object();
  if (object == nullptr) return static_cast<const json::value*>(nullptr);
  return object->if_contains(key);
}

Result<const json::value*> required(const Call& call, std::string_view key) {
  auto found = lookup(call, key);
  if (!found) return found;
  if (*found == nullptr) return invalid(call, key, fill(kMissingKeyReason, call.name, key));
  return found;
}

std::optional<std::uint64_t> as_u64(const json::value& value) {
  if (value.is_uint64()) return value.get_uint64();
  if (value.is_int64() && value.get_int64() >= 0)
    return static_cast<std::uint64_t>(value.get_int64());
  return std::nullopt;
}

}  // namespace

Result<std::string> string_arg(const Call& call, std::string_view key) {
  auto found = required(call, key);
  if (!found) return found.error();
  const json::value& value = **found;
  if (!value.is_string()) return invalid(call, key, type_error(value, "a string"));
  return std::string(value.get_string());
}

namespace {

// An optional key of a payload that is no object at all: refused like a missing required key
// is, rather than read as absent.
Result<void> payload_is_object(const Call& call, std::string_view key) {
  if (const auto* payload = std::get_if<json::value>(&call.payload);
      payload && !payload->is_object()) {
    return invalid(call, key, type_error(*payload, "a map"));
  }
  return {};
}

}  // namespace

Result<std::optional<std::string>> optional_string_arg(const Call& call, std::string_view key) {
  if (auto object = payload_is_object(call, key); !object) return object.error();
  auto found = lookup(call, key);
  if (!found) return found.error();
  if (*found == nullptr || (*found)->is_null()) return std::optional<std::string>();
  const json::value& value = **found;
  if (!value.is_string()) return invalid(call, key, type_error(value, "a string"));
  return std::optional<std::string>(std::string(value.get_string()));
}

Result<std::optional<std::uint64_t>> optional_u64_arg(const Call& call, std::string_view key) {
  if (auto object = payload_is_object(call, key); !object) return object.error();
  auto found = lookup(call, key);
  if (!found) return found.error();
  if (*found == nullptr || (*found)->is_null()) return std::optional<std::uint64_t>();
  const json::value& value = **found;
  if (value.is_int64() && value.get_int64() < 0) {
    return invalid(call, key, "invalid value: " + describe(value) + ", expected u64");
  }
  auto number = as_u64(value);
  if (!number) return invalid(call, key, type_error(value, "u64"));
  return std::optional<std::uint64_t>(*number);
}

Result<std::vector<std::string>> string_array_arg(const Call& call, std::string_view key) {
  auto found = required(call, key);
  if (!found) return found.error();
  const json::value& value = **found;
  if (!value.is_array()) return invalid(call, key, type_error(value, "a sequence"));
  std::vector<std::string> items;
  items.reserve(value.get_array().size());
  for (const auto& item : value.get_array()) {
    if (!item.is_string()) return invalid(call, key, type_error(item, "a string"));
    items.emplace_back(item.get_string());
  }
  return items;
}

Result<Bytes> byte_array_arg(const Call& call, std::string_view key) {
  auto found = required(call, key);
  if (!found) return found.error();
  const json::value& value = **found;
  if (!value.is_array()) return invalid(call, key, type_error(value, "a sequence"));
  Bytes bytes;
  bytes.reserve(value.get_array().size());
  for (const auto& item : value.get_array()) {
    auto number = as_u64(item);
    if (!number) {
      if (item.is_int64())
        return invalid(call, key, "invalid value: " + describe(item) + ", expected u8");
      return invalid(call, key, type_error(item, "u8"));
    }
    if (*number > 255)
      return invalid(call, key, "invalid value: " + describe(item) + ", expected u8");
    bytes.push_back(static_cast<std::uint8_t>(*number));
  }
  return bytes;
}

}  // namespace orvane::args
