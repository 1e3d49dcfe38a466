// Taking a plugin command's named arguments, with the framework's argument-error texts:
// "invalid args `<key>` for command `<command>`: <reason>".
//
// Design note: a reader looks at one JSON object, the call's arguments or an object nested in
// them (the dialogs' `options`), and never copies it, so it lives no longer than the call. Keys
// the command does not ask for are ignored, as the framework does.
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "platform/app/ipc/call.hpp"

namespace orvane {

inline constexpr const char* kPluginBytesPayloadText =
    "the command takes named arguments but the IPC call used a bytes payload";

class PluginArgs {
 public:
  // The call's arguments. A bytes payload reads as no object, and every key asked of it fails.
  explicit PluginArgs(const Call& call);
  PluginArgs(const boost::json::object& object, std::string_view command);

  Result<std::string> string(std::string_view key) const;
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  // Absent or null: the fallback.
  Result<bool> flag(std::string_view key, bool fallback) const;
  Result<std::uint64_t> u64(std::string_view key) const;
  // Absent or null: an empty object.
  Result<PluginArgs> object(std::string_view key) const;
  // Absent or null: nullptr.
  const boost::json::value* find(std::string_view key) const;

  CommandError invalid(std::string_view key, std::string_view reason) const;
  // "invalid type: string \"x\", expected a boolean", as the dispatcher words it.
  static std::string type_error(const boost::json::value& value, std::string_view expected);

 private:
  Result<const boost::json::value*> required(std::string_view key) const;
  const boost::json::object* object_ = nullptr;
  std::string command_;
  bool bytes_payload_ = false;
};

}  // namespace orvane
