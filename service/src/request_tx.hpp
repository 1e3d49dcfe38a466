// One request, one transaction. The transaction starts as `orvane_auth` (after the login
// role read the test clock, with test hooks), which resolves a bearer token or runs a
// sign-in operation, and becomes `orvane_app` with the caller's id in the transaction-local
// setting `orvane.uid` for everything a caller may touch. Anything not committed is rolled
// back when the object goes away.
//
// A signed-in request sends all of that together with its own statements and waits once
// (as_caller): the token's check raises when the token is not valid, and the engine then
// skips everything sent after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outcome.hpp"
#include "pg.hpp"
#include "service_config.hpp"

namespace orvane::service {

inline constexpr const char* kSignInRequired = "Sign in required";
inline constexpr const char* kSessionExpired =
    "Session expired: the access token (JWT) is invalid or has expired";

// What a signed-in request names: the table or procedure (test hooks may switch it off) and
// the bearer token of its caller.
struct CallerRequest {
  std::string kind;  // "table" or "procedure"
  std::string name;
  std::string bearer;
};

struct CallerTx;

class RequestTx {
 public:
  static Outcome<RequestTx> begin(PgConnection& connection, const ServiceConfig& config);
  // The request transaction as the caller of `request.bearer` (401 for a token that is not
  // valid), with `statements` run as that caller in the same round trip; with test hooks a
  // first round trip reads their clock and switches. `commit`: the transaction ends in that
  // trip too (one implicit transaction); otherwise it stays open for more work.
  static Outcome<CallerTx> as_caller(PgConnection& connection, const ServiceConfig& config,
                                     const CallerRequest& request,
                                     const std::vector<Query>& statements, bool commit);
  // The same for a sign-in operation on the caller's own account: `statements` run as
  // orvane_auth with the caller of `bearer` in `orvane.uid`, in one round trip (with test
  // hooks, after one reading their clock) as one implicit transaction that commits.
  static Outcome<CallerTx> as_signed_in(PgConnection& connection, const ServiceConfig& config,
                                        const std::string& bearer,
                                        const std::vector<Query>& statements);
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
  Outcome<Done> commit();

 private:
  RequestTx(PgConnection* connection, int64_t now_ms, bool hooks, bool open)
      : connection_(connection), now_ms_(now_ms), hooks_(hooks), open_(open) {}
  // The caller's check and `statements` in one pipeline at `now`, as orvane_app
  // (`app_role`) or as orvane_auth.
  static Outcome<CallerTx> checked(PgConnection& connection, const ServiceConfig& config,
                                   int64_t now, const std::string& bearer,
                                   const std::vector<Query>& statements, bool commit,
                                   bool app_role);
  PgConnection* connection_;
  int64_t now_ms_;
  bool hooks_;
  bool open_ = true;
};

struct CallerTx {
  RequestTx tx;
  std::string user_id;
  std::vector<PgRows> rows;   // one per statement given
  bool switched_off = false;  // test hooks: the table or procedure answers as missing
};

// The bearer token of an `authorization` header, or nothing.
std::optional<std::string> bearer_token(const std::string& authorization);

int64_t system_now_ms();

}  // namespace orvane::service
