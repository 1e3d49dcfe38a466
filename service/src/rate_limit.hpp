// Rate limits kept in the database, so they hold across several servers: a fixed window per
// bucket and key, counted by auth.take_rate_slot.
#pragma once

#include <cstdint>
#include <string>

#include "outcome.hpp"
#include "request_tx.hpp"

namespace orvane::service {

inline constexpr const char* kRateLimitLead =
    "For security purposes, you can only request this after ";

struct RateLimit {
  const char* bucket;  // what is counted: "signup_address", "recovery_mail", ...
  int64_t limit;       // slots per window
  int64_t window_ms;
};

// Takes a slot for `key` (stored only as its SHA-256). Answers 0 when one was free, else the
// milliseconds until the window ends. The slot is kept only if the transaction commits.
Outcome<int64_t> take_rate_slot(RequestTx& tx, const RateLimit& limit, const std::string& key);

// The 429 refusal: `code` and "For security purposes, you can only request this after N
// seconds." with N rounded up.
ApiError rate_limited(const char* code, int64_t wait_ms);

}  // namespace orvane::service
