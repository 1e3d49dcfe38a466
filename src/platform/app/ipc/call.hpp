// A page's call to one of the program's own commands, as the framework hands it over.
//
// Design note: the framework delivers every call on the event-loop thread with a one-shot
// Responder. A command answers through it exactly once, from any thread; the backend's
// delivery function marshals the answer to wherever the page is waiting. A Responder that
// is destroyed unanswered (a task dropped by its runtime, a forgotten path) answers an
// error, so a page is never left waiting on a promise that cannot settle.
#pragma once

#include <atomic>
#include <boost/json/value.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "common/result.hpp"

namespace orvane {

using Bytes = std::vector<std::uint8_t>;

// What a page sent: normally a JSON object of named arguments, or a raw byte body.
using Payload = std::variant<boost::json::value, Bytes>;

// An answer already written as JSON text (a large one, written without a value tree); it
// reaches the page as it is, moved along and never parsed or copied on the way.
struct JsonText {
  std::string text;
};

// What a command answers: a JSON value, raw bytes (the reply body itself), its error, or
// JSON text.
using CommandReply = std::variant<boost::json::value, Bytes, CommandError, JsonText>;

class AppHandle;

class Responder {
 public:
  using Deliver = std::function<void(CommandReply)>;

  // The text a page receives when a command ended without answering.
  static constexpr const char* kDroppedText = "the command ended without an answer";

  Responder() = default;
  explicit Responder(Deliver deliver);
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  // Delivers the answer. Only the first answer counts; later ones are dropped.
  void answer(CommandReply reply);
  bool answered() const;

 private:
  struct State {
    Deliver deliver;
    std::atomic<bool> answered{false};
  };
  void drop();
  std::unique_ptr<State> state_;
};

struct Call {
  std::string name;
  Payload payload;
  std::string window_label;  // label of the calling webview window
  AppHandle* app = nullptr;  // lives for the whole process
  Responder responder;
};

}  // namespace orvane
