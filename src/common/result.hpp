// Failures are values: every operation answers its value or one human-readable message.
#pragma once

#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace orvane {

// One message string, the only form of failure a command has. Either a fixed text
// or a fixed lead text ending in ": " followed by the underlying error's text.
struct CommandError {
  std::string message;

  CommandError() = default;
  explicit CommandError(std::string text) : message(std::move(text)) {}
  bool operator==(const CommandError&) const = default;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value)
      : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(CommandError error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return checked_value(); }
  const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  T* operator->() { return &checked_value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return checked_value(); }
  const T& operator*() const& { return value(); }

  const CommandError& error() const {
    if (ok()) std::abort();  // invariant: only asked of a failure
    return std::get<1>(state_);
  }
  const std::string& message() const { return error().message; }

 private:
  T& checked_value() {
    if (!ok()) std::abort();  // invariant: only asked of a success
    return std::get<0>(state_);
  }
  std::variant<T, CommandError> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(CommandError error) : error_(std::move(error)), failed_(true) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const CommandError& error() const {
    if (!failed_) std::abort();
    return error_;
  }
  const std::string& message() const { return error().message; }

 private:
  CommandError error_;
  bool failed_ = false;
};

inline CommandError fail(std::string text) { return CommandError(std::move(text)); }

// "lead: " + the underlying text, the form of every error that carries another.
inline CommandError fail_with(std::string_view lead, std::string_view detail) {
  std::string text(lead);
  text += detail;
  return CommandError(std::move(text));
}

}  // namespace orvane
