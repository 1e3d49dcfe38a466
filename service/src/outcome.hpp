// Failures are values here too: every service operation answers its value or one ApiError,
// the error object the pages receive: {status, code, message, details}.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace orvane::service {

struct ApiError {
  int status = 500;
  std::string code;     // the engine's SQLSTATE, or one of our own reason codes
  std::string message;  // never carries a token, password or key
  std::string details;
};

template <typename T>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: by design
  Outcome(ApiError error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return checked(); }
  const T& value() const& { return const_cast<Outcome*>(this)->checked(); }
  T&& value() && { return std::move(checked()); }
  T* operator->() { return &checked(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return checked(); }
  const T& operator*() const& { return value(); }
  const ApiError& error() const {
    if (ok()) std::abort();
    return std::get<1>(state_);
  }

 private:
  T& checked() {
    if (!ok()) std::abort();
    return std::get<0>(state_);
  }
  std::variant<T, ApiError> state_;
};

struct Done {};

inline ApiError api_error(int status, std::string code, std::string message,
                          std::string details = {}) {
  return ApiError{status, std::move(code), std::move(message), std::move(details)};
}

}  // namespace orvane::service
