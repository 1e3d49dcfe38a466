// One request, one transaction. The transaction starts as `orvane_auth` (after the login
// role read the test clock, with test hooks), which resolves a bearer token or runs a
// sign-in operation, and becomes `orvane_app` with the caller's id in the transaction-local
// setting `orvane.uid` for everything a caller may touch. Anything not committed is rolled
// back when the object goes away.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "outcome.hpp"
#include "pg.hpp"
#include "service_config.hpp"

namespace orvane::service {

inline constexpr const char* kSignInRequired = "Sign in required";
inline constexpr const char* kSessionExpired =
    "Session expired: the access token (JWT) is invalid or has expired";

class RequestTx {
 public:
  static Outcome<RequestTx> begin(PgConnection& connection, const ServiceConfig& config);
  RequestTx(RequestTx&& other) noexcept;
  RequestTx& operator=(RequestTx&&) = delete;
  ~RequestTx();

  int64_t now_ms() const { return now_ms_; }
  PgConnection& db() { return *connection_; }

  Outcome<Done> become_auth();
  // Back to the service's login role: only the test hooks' own tables are read as it.
  Outcome<Done> become_service();
  // The user id of a valid access token (answers 401 otherwise); leaves the role orvane_auth.
  Outcome<std::string> authenticate(const std::string& bearer);
  Outcome<Done> become_caller(const std::string& user_id);
  // Test hooks: whether a table or procedure was switched off (always false without hooks).
  Outcome<bool> switched_off(const std::string& kind, const std::string& name);
  Outcome<Done> commit();

 private:
  RequestTx(PgConnection* connection, int64_t now_ms, bool hooks)
      : connection_(connection), now_ms_(now_ms), hooks_(hooks) {}
  PgConnection* connection_;
  int64_t now_ms_;
  bool hooks_;
  bool open_ = true;
};

// The bearer token of an `authorization` header, or nothing.
std::optional<std::string> bearer_token(const std::string& authorization);

int64_t system_now_ms();

}  // namespace orvane::service
