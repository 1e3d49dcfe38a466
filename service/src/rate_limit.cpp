/*
 * Takes rate-limit slots through auth.take_rate_slot and turns a wait into the 429 refusal.
 */
#include "rate_limit.hpp"

#include <algorithm>

#include "crypto.hpp"

namespace orvane::service {

Outcome<int64_t> take_rate_slot(RequestTx& tx, const RateLimit& limit, const std::string& key) {
  // The clock is the transaction's now_ms, so test clocks apply. The procedure's single value is
  // read as text and parsed.
  auto taken =
      tx.db().exec("SELECT auth.take_rate_slot($1, $2::bytea, $3::bigint, $4::integer, $5::bigint)",
                   {std::string(limit.bucket), token_digest_param(key), std::to_string(tx.now_ms()),
                    std::to_string(limit.limit), std::to_string(limit.window_ms)});
  if (!taken) return taken.error();
  return std::stoll(taken->text(0, 0));
}

ApiError rate_limited(const char* code, int64_t wait_ms) {
  // Rounds up to whole seconds, at least 1: 1500 ms gives 2, 1000 gives 1, 0 gives 1.
  int64_t seconds = std::max<int64_t>(1, (wait_ms + 999) / 1000);
  return api_error(429, code, std::string(kRateLimitLead) + std::to_string(seconds) + " seconds.");
}

}  // namespace orvane::service
