/*
 * Answers an account's request to be deleted by running every step inside with_user's transaction
 * and turning the outcome into an HTTP reply. A rate limit and a server without purge are reported
 * through the captured wait_ms and not_ready while the lambda still answers a value, so with_user
 * commits with the rate slot taken. After the call those flags become 429 or 503, an error becomes
 * a refusal, and only a full run reaches 202 and context.deletion_queued().
 */
#include "account_deletion.hpp"

#include <boost/json.hpp>

#include "auth_flows.hpp"
#include "rate_limit.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

constexpr const char* kUnauthenticated = "Sign in again before deleting your account";
constexpr const char* kNotReady = "Account deletion is not available on this server yet";
constexpr const char* kTooMany = "Too many deletion requests";
constexpr int64_t kHourMs = 3600 * 1000;

// The coalesce keeps the first request's time when the account asks again, and RETURNING gives the
// address that the unsent mail is matched on.
constexpr const char* kMark =
    "UPDATE auth.users SET deletion_requested_at_ms ="
    " coalesce(deletion_requested_at_ms, $2::bigint) WHERE id = $1::uuid RETURNING email";
// A repeat request leaves the existing queue row, with its first times, untouched.
constexpr const char* kQueue =
    "INSERT INTO auth.account_deletions (user_id, requested_at_ms, next_attempt_at_ms)"
    " VALUES ($1::uuid, $2::bigint, $2::bigint) ON CONFLICT (user_id) DO NOTHING";
constexpr const char* kDropLinks = "DELETE FROM auth.one_time_tokens WHERE user_id = $1::uuid";
// Only mail not yet sent and not failed goes, and the address is compared case-insensitively, so
// mail queued to a differently cased address goes too.
constexpr const char* kDropUnsentMail =
    "DELETE FROM auth.mail_queue WHERE (user_id = $1::uuid OR lower(recipient) = lower($2))"
    " AND sent_at_ms IS NULL AND failed_at_ms IS NULL";

// details defaults to an empty string, so every refusal carries the same five fields.
HttpResponse refusal(int status, const char* code, const std::string& message,
                     const std::string& details = {}) {
  json::object body{{"ok", false},
                    {"status", status},
                    {"code", code},
                    {"message", message},
                    {"details", details}};
  return HttpResponse{
      status, "application/json", {{"Cache-Control", "no-store"}}, json::serialize(body)};
}

}  // namespace

HttpResponse handle_account_deletion(ServiceContext& context, const HttpRequest& request) {
  int64_t wait_ms = 0;
  bool not_ready = false;
  auto done = with_user(
      context, request, [&](RequestTx& tx, const std::string& uid) -> Outcome<json::value> {
        // Counted before anything else and kept whatever the answer, so a server that is not
        // ready still limits how often it is asked.
        auto wait = take_rate_slot(tx, {kDeletionLimitBucket, kDeletionsPerHour, kHourMs}, uid);
        if (!wait) return wait.error();
        if (*wait > 0) {
          wait_ms = *wait;
          return json::value(nullptr);
        }
        if (!context.config.purge) {
          not_ready = true;
          return json::value(nullptr);
        }
        std::string now = std::to_string(tx.now_ms());
        auto marked = tx.db().exec(kMark, {uid, now});
        if (!marked) return marked.error();
        // No row means the caller's account is gone; this 401 becomes the sign-in-again refusal
        // below.
        if (marked->rows() != 1) return api_error(401, "bad_jwt", kSessionExpired);
        std::string email = marked->text(0, 0);
        if (auto queued = tx.db().exec(kQueue, {uid, now}); !queued) return queued.error();
        if (auto ended = end_sessions(tx, uid); !ended) return ended.error();
        if (auto links = tx.db().exec(kDropLinks, {uid}); !links) return links.error();
        if (auto mail = tx.db().exec(kDropUnsentMail, {uid, email}); !mail) return mail.error();
        return json::value(true);
      });
  if (!done) {
    if (done.error().status == 401) return refusal(401, "unauthenticated", kUnauthenticated);
    return refusal(done.error().status, done.error().code.c_str(), done.error().message);
  }
  if (wait_ms > 0) {
    HttpResponse response =
        refusal(429, "rate_limited", kTooMany, rate_limited("rate_limited", wait_ms).message);
    // Retry-After is in whole seconds rounded up: a wait of 1500 ms gives 2, one of 1000 ms gives
    // 1.
    response.headers.emplace_back("Retry-After", std::to_string((wait_ms + 999) / 1000));
    return response;
  }
  if (not_ready) return refusal(503, "account_deletion_not_ready", kNotReady);
  context.deletion_queued();
  return HttpResponse{202,
                      "application/json",
                      {{"Cache-Control", "no-store"}},
                      json::serialize(json::object{{"ok", true}})};
}

}  // namespace orvane::service
