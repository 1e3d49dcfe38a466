#include "request_tx.hpp"

#include <cctype>
#include <chrono>

#include "crypto.hpp"

namespace orvane::service {

int64_t system_now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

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

Outcome<RequestTx> RequestTx::begin(PgConnection& connection, const ServiceConfig& config) {
  if (auto began = connection.exec_script("BEGIN"); !began) return began.error();
  int64_t now = system_now_ms();
  if (config.test_hooks) {
    auto offset = connection.exec("SELECT offset_ms FROM app.test_clock WHERE id = 1");
    if (!offset) {
      (void)connection.exec_script("ROLLBACK");
      return offset.error();
    }
    if (offset->rows() == 1) now += std::stoll(offset->text(0, 0));
  }
  // The clock and the first role in one round trip: set_config('role') is SET LOCAL ROLE.
  auto set = connection.exec(
      "SELECT set_config('orvane.now_ms', $1, true), set_config('role', 'orvane_auth', true)",
      {std::to_string(now)});
  if (!set) {
    (void)connection.exec_script("ROLLBACK");
    return set.error();
  }
  return RequestTx(&connection, now, config.test_hooks);
}

RequestTx::RequestTx(RequestTx&& other) noexcept
    : connection_(other.connection_),
      now_ms_(other.now_ms_),
      hooks_(other.hooks_),
      open_(other.open_) {
  other.open_ = false;
}

RequestTx::~RequestTx() {
  if (open_) (void)connection_->exec_script("ROLLBACK");
}

Outcome<Done> RequestTx::become_auth() {
  if (auto set = connection_->exec_script("SET LOCAL ROLE orvane_auth"); !set) return set.error();
  return Done{};
}

Outcome<std::string> RequestTx::authenticate(const std::string& bearer) {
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
  auto uid = connection_->exec(
      "SELECT set_config('role', 'orvane_app', true), set_config('orvane.uid', $1, true)",
      {user_id});
  if (!uid) return uid.error();
  return Done{};
}

Outcome<bool> RequestTx::switched_off(const std::string& kind, const std::string& name) {
  if (!hooks_) return false;
  // Read as the service's own login role, which the hook tables belong to.
  if (auto own = become_service(); !own) return own.error();
  auto found = connection_->exec(
      "SELECT 1 FROM app.test_switched_off WHERE kind = $1 AND name = $2", {kind, name});
  if (!found) return found.error();
  if (auto back = become_auth(); !back) return back.error();
  return found->rows() > 0;
}

Outcome<Done> RequestTx::become_service() {
  if (auto set = connection_->exec_script("SET LOCAL ROLE NONE"); !set) return set.error();
  return Done{};
}

Outcome<Done> RequestTx::commit() {
  open_ = false;
  if (auto done = connection_->exec_script("COMMIT"); !done) return done.error();
  return Done{};
}

}  // namespace orvane::service
