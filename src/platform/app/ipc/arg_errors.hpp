// The framework's argument-error texts, shared by the reader of the program's own commands and
// the reader of plugin commands: "invalid args `<key>` for command `<command>`: <reason>",
// where a value of the wrong kind is named as the JSON reader names it
// ("invalid type: integer `-1`, expected a string").
#pragma once

#include <boost/json/value.hpp>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane {

// "{}" is the command, then the key.
inline constexpr const char* kMissingKeyPattern = "command {} missing required key {}";

CommandError invalid_args(std::string_view command, std::string_view key, std::string_view reason);

// The pattern with its first "{}" filled with the command and its second with the key.
std::string fill_command_and_key(std::string_view pattern, std::string_view command,
                                 std::string_view key);

// "command <command> missing required key <key>".
std::string missing_key_reason(std::string_view command, std::string_view key);

// How the reader names a value it did not expect: "null", "boolean `true`", "integer `7`",
// "floating point `1.5E0`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const boost::json::value& value);

// "invalid type: <described value>, expected <expected>".
std::string json_type_error(const boost::json::value& value, std::string_view expected);

// "invalid value: <described value>, expected <expected>": the right kind, out of range.
std::string json_value_error(const boost::json::value& value, std::string_view expected);

}  // namespace orvane
