/*
 * Opens each request's database transaction and sets its clock, purge flag and role before any
 * request work runs. begin starts a plain transaction as orvane_auth. as_caller and as_signed_in
 * first read test-hook state when hooks are configured, then hand off to checked. checked
 * pipelines the clock setup, the token check, an optional switch to orvane_app and the request's
 * statements into one round trip. A RequestTx owns the open transaction: its destructor rolls back
 * unless commit ran or the object was moved from.
 */
#include "request_tx.hpp"

#include <cctype>
#include <chrono>

#include "crypto.hpp"

namespace orvane::service {

int64_t system_now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Matches "bearer " in any case and returns the rest with trailing spaces dropped, so "Bearer abc
// " gives "abc". A header no longer than the prefix, another scheme, or only spaces after the
// prefix gives nothing; spaces right after the prefix stay in the token.
std::optional<std::string> bearer_token(const std::string& authorization) {
  constexpr std::string_view prefix = "bearer ";
  if (authorization.size() <= prefix.size()) return std::nullopt;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != prefix[i]) {
      return std::nullopt;
    }
  }
  std::string token = authorization.substr(prefix.size());
  while (!token.empty() && token.back() == ' ') token.pop_back();
  if (token.empty()) return std::nullopt;
  return token;
}

namespace {

// Read as the login role, which the hook tables belong to: the clock's offset, and whether
// the table or procedure is switched off.
constexpr const char* kHookClock = "SELECT offset_ms FROM app.test_clock WHERE id = 1";
constexpr const char* kHookState =
    "SELECT (SELECT offset_ms FROM app.test_clock WHERE id = 1),"
    " EXISTS (SELECT 1 FROM app.test_switched_off WHERE kind = $1 AND name = $2)";
// The clock, whether this server purges deleted accounts (account_deletion_readiness reads
// it), and the first role: set_config('role') is SET LOCAL ROLE.
constexpr const char* kClockAndSignInRole =
    "SELECT set_config('orvane.now_ms', $1, true), set_config('orvane.purge', $2, true),"
    " set_config('role', 'orvane_auth', true)";
// Raises SQLSTATE 28000 for a token that is not valid, which checked maps to 401.
constexpr const char* kCallerCheck = "SELECT auth.request_caller($1::bytea, $2::bigint)";
constexpr const char* kCallerRole = "SELECT set_config('role', 'orvane_app', true)";
// The SQLSTATE auth.request_caller raises for a token that is not valid.
constexpr const char* kInvalidCaller = "28000";

const char* purge_setting(const ServiceConfig& config) { return config.purge ? "on" : "off"; }

Query clock_and_sign_in_role(int64_t now, const ServiceConfig& config) {
  return {kClockAndSignInRole, {std::to_string(now), purge_setting(config)}};
}

}  // namespace

Outcome<RequestTx> RequestTx::begin(PgConnection& connection, const ServiceConfig& config) {
  int64_t now = system_now_ms();
  if (config.test_hooks) {
    // With hooks, the clock offset is read in the same round trip as BEGIN, before any role is
    // set. A missing row leaves the system time in place.
    auto began = connection.pipeline({{kBegin, {}}, {kHookClock, {}}});
    if (!began) {
      // A failure after BEGIN can leave the transaction open; rolling back keeps the connection
      // usable for the next borrower.
      if (connection.in_transaction()) (void)connection.exec_script(kRollback);
      return began.error();
    }
    // The offset is added in milliseconds: 86400000 moves now one day ahead.
    if ((*began)[1].rows() == 1) now += std::stoll((*began)[1].text(0, 0));
    auto set = connection.exec(kClockAndSignInRole, {std::to_string(now), purge_setting(config)});
    if (!set) {
      (void)connection.exec_script(kRollback);
      return set.error();
    }
    return RequestTx(&connection, now, true, true);
  }
  // Without hooks, BEGIN and the clock and role setup share one round trip.
  auto began = connection.pipeline({{kBegin, {}}, clock_and_sign_in_role(now, config)});
  if (!began) {
    if (connection.in_transaction()) (void)connection.exec_script(kRollback);
    return began.error();
  }
  return RequestTx(&connection, now, false, true);
}

Outcome<CallerTx> RequestTx::as_caller(PgConnection& connection, const ServiceConfig& config,
                                       const CallerRequest& request,
                                       const std::vector<Query>& statements, bool commit) {
  int64_t now = system_now_ms();
  if (config.test_hooks) {
    // Test hooks only: their state is read first, in a transaction of its own.
    auto hooks = connection.pipeline({{kHookState, {request.kind, request.name}}});
    if (!hooks) return hooks.error();
    const PgRows& state = (*hooks)[0];
    // A null offset keeps the system time. A switched-off name answers at once with no token check
    // and a RequestTx that is not open, so its destructor sends nothing.
    if (!state.is_null(0, 0)) now += std::stoll(state.text(0, 0));
    if (state.at(0, 1) == "t") {
      return CallerTx{RequestTx(&connection, now, true, false), {}, {}, true};
    }
  }
  return checked(connection, config, now, request.bearer, statements, commit, true);
}

Outcome<CallerTx> RequestTx::as_signed_in(PgConnection& connection, const ServiceConfig& config,
                                          const std::string& bearer,
                                          const std::vector<Query>& statements) {
  int64_t now = system_now_ms();
  if (config.test_hooks) {
    auto clock = connection.pipeline({{kHookClock, {}}});
    if (!clock) return clock.error();
    if ((*clock)[0].rows() == 1) now += std::stoll((*clock)[0].text(0, 0));
  }
  // Always committed in the same trip, and the statements keep orvane_auth (app_role false).
  return checked(connection, config, now, bearer, statements, true, false);
}

Outcome<CallerTx> RequestTx::checked(PgConnection& connection, const ServiceConfig& config,
                                     int64_t now, const std::string& bearer,
                                     const std::vector<Query>& statements, bool commit,
                                     bool app_role) {
  std::vector<Query> queries;
  // Without its own BEGIN the whole pipeline is one implicit transaction: it commits at the
  // end unless a statement fails, and then nothing of it stays.
  if (!commit) queries.push_back({kBegin, {}});
  queries.push_back(clock_and_sign_in_role(now, config));
  // check and own index the answers. With commit false and app_role true, 0 is BEGIN, 1 the setup,
  // 2 the check and 3 the role switch, so own is 4 and the first caller statement's rows are
  // answers[4].
  size_t check = queries.size();
  queries.push_back({kCallerCheck, {token_digest_param(bearer), std::to_string(now)}});
  if (app_role) queries.push_back({kCallerRole, {}});
  size_t own = queries.size();
  queries.insert(queries.end(), statements.begin(), statements.end());
  size_t failed_at = 0;
  auto answers = connection.pipeline(queries, &failed_at);
  if (!answers) {
    if (connection.in_transaction()) (void)connection.exec_script(kRollback);
    // Only an invalid-token error from the check itself becomes 401; a 28000 raised by any other
    // statement passes through unchanged.
    if (failed_at == check && answers.error().code == kInvalidCaller) {
      return api_error(401, "bad_jwt", kSessionExpired);
    }
    return answers.error();
  }
  // Open only when commit was false, since with commit the implicit transaction has already ended.
  // user_id is the check's single value.
  CallerTx started{RequestTx(&connection, now, config.test_hooks, !commit),
                   (*answers)[check].text(0, 0),
                   {},
                   false};
  for (size_t i = own; i < answers->size(); ++i) started.rows.push_back((*answers)[i]);
  return started;
}

RequestTx::RequestTx(RequestTx&& other) noexcept
    : connection_(other.connection_),
      now_ms_(other.now_ms_),
      hooks_(other.hooks_),
      open_(other.open_) {
  // The moved-from object no longer rolls back, so only one owner ends the transaction.
  other.open_ = false;
}

RequestTx::~RequestTx() {
  if (open_) (void)connection_->exec_script(kRollback);
}

Outcome<Done> RequestTx::become_auth() {
  // SET LOCAL lasts only until the transaction ends.
  if (auto set = connection_->exec_script("SET LOCAL ROLE orvane_auth"); !set) return set.error();
  return Done{};
}

Outcome<std::string> RequestTx::authenticate(const std::string& bearer) {
  // A token counts only when its hash matches, its expiry is later than now_ms_ (expiry at exactly
  // now is refused) and its session is not revoked; anything but exactly one row is a 401.
  auto found = connection_->exec(
      "SELECT a.user_id FROM auth.access_tokens a JOIN auth.sessions s ON s.id = a.session_id"
      " WHERE a.token_hash = $1::bytea AND a.expires_at_ms > $2::bigint"
      " AND s.revoked_at_ms IS NULL",
      {token_digest_param(bearer), std::to_string(now_ms_)});
  if (!found) return found.error();
  if (found->rows() != 1) return api_error(401, "bad_jwt", kSessionExpired);
  return found->text(0, 0);
}

Outcome<Done> RequestTx::become_caller(const std::string& user_id) {
  // Both settings are transaction-local (third argument true), so they end with the transaction.
  auto uid = connection_->exec(
      "SELECT set_config('role', 'orvane_app', true), set_config('orvane.uid', $1, true)",
      {user_id});
  if (!uid) return uid.error();
  return Done{};
}

Outcome<Done> RequestTx::become_service() {
  if (auto set = connection_->exec_script("SET LOCAL ROLE NONE"); !set) return set.error();
  return Done{};
}

Outcome<Done> RequestTx::commit() {
  // open_ is cleared before COMMIT, so the destructor never sends a rollback afterwards, even when
  // COMMIT itself fails.
  open_ = false;
  if (auto done = connection_->exec_script(kCommit); !done) return done.error();
  return Done{};
}

}  // namespace orvane::service
