// Driving calls the way a page would, through the dispatcher on the fake backend.
#pragma once

#include <boost/json.hpp>
#include <string>

#include "lib/dispatch.hpp"
#include "platform/fake/fake_app.hpp"

namespace orvane::testing {

inline fake::CallOutcome call(fake::FakeApp& app, const std::string& name, const std::string& json,
                              const std::string& window = "main") {
  return fake::invoke(app, dispatch_command, name, boost::json::parse(json), window,
                      std::chrono::seconds(60), command_not_found_text);
}

inline fake::CallOutcome call_bytes(fake::FakeApp& app, const std::string& name, Bytes bytes) {
  return fake::invoke(app, dispatch_command, name, std::move(bytes), "main",
                      std::chrono::seconds(60), command_not_found_text);
}

// The answer as text: the error message, the serialised JSON, or "bytes:" + the raw body.
inline std::string text_of(const CommandReply& reply) {
  if (const auto* error = std::get_if<CommandError>(&reply)) return "error:" + error->message;
  if (const auto* bytes = std::get_if<Bytes>(&reply)) {
    return "bytes:" + std::string(bytes->begin(), bytes->end());
  }
  if (const auto* json = std::get_if<JsonText>(&reply)) return json->text;
  return boost::json::serialize(std::get<boost::json::value>(reply));
}

inline std::string error_of(const CommandReply& reply) {
  const auto* error = std::get_if<CommandError>(&reply);
  return error ? error->message : std::string("<not an error: ") + text_of(reply) + ">";
}

inline std::string json_of(const CommandReply& reply) { return text_of(reply); }

}  // namespace orvane::testing
