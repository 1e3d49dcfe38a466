/*
 * Builds argument-error texts: invalid_args wraps a reason into a CommandError,
 * fill_command_and_key fills the two placeholders, and the JSON helpers name an unexpected value
 * as a reason.
 */
#include "platform/app/ipc/arg_errors.hpp"

#include <boost/json.hpp>

namespace orvane {

namespace json = boost::json;

CommandError invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reason;
  return CommandError(std::move(text));
}

std::string fill_command_and_key(std::string_view pattern, std::string_view command,
                                 std::string_view key) {
  std::string text(pattern);
  auto at = text.find("{}");
  if (at == std::string::npos) return text;
  text.replace(at, 2, command);
  // The search for the second "{}" starts after the inserted command, so a "{}" inside the command
  // name is never taken as the key's slot; a pattern with one placeholder gets only the command.
  at = text.find("{}", at + command.size());
  if (at != std::string::npos) text.replace(at, 2, key);
  return text;
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  return fill_command_and_key(kMissingKeyPattern, command, key);
}

std::string describe_json_value(const json::value& value) {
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
      // The string is serialized, so it appears quoted and escaped as JSON text.
      return "string " + json::serialize(value);
    case json::kind::array:
      return "sequence";
    case json::kind::object:
      return "map";
  }
  // Reached only for a kind outside the enumerated cases; each listed kind returns above.
  return "value";
}

std::string json_type_error(const json::value& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

std::string json_value_error(const json::value& value, std::string_view expected) {
  return "invalid value: " + describe_json_value(value) + ", expected " + std::string(expected);
}

}  // namespace orvane
