#include "account_purge.hpp"

#include <cstdio>

#include "account_deletion.hpp"
#include "crypto.hpp"
#include "request_tx.hpp"

namespace orvane::service {

namespace {

constexpr const char* kTestOffset = "SELECT offset_ms FROM app.test_clock WHERE id = 1";
constexpr const char* kDue =
    "SELECT d.user_id, u.email FROM auth.account_deletions d JOIN auth.users u ON u.id = d.user_id"
    " WHERE d.next_attempt_at_ms <= $1::bigint ORDER BY d.requested_at_ms LIMIT 1"
    " FOR UPDATE OF d SKIP LOCKED";
// The user-owned rows go as the account itself, so the row policies hold for the purge too.
constexpr const char* kAsAccount =
    "SELECT set_config('role', 'orvane_app', true), set_config('orvane.uid', $1, true)";
constexpr const char* kOwnRows = "SELECT app.purge_caller_rows()";
constexpr const char* kBackToService = "SET LOCAL ROLE NONE";
// Mail to the address (sent or not: a sent one still holds the address), the links the test
// hooks kept, the account's deletion limit, then the account with everything that refers to
// it (sessions, tokens, links, consents, its queue row).
constexpr const char* kMail =
    "DELETE FROM auth.mail_queue WHERE user_id = $1::uuid OR lower(recipient) = lower($2)";
constexpr const char* kTestLinks = "DELETE FROM auth.test_outbox WHERE lower(email) = lower($1)";
constexpr const char* kLimit =
    "DELETE FROM auth.rate_limits WHERE bucket = $1 AND key_hash = $2::bytea";
constexpr const char* kAccount = "DELETE FROM auth.users WHERE id = $1::uuid";
constexpr const char* kPostpone =
    "UPDATE auth.account_deletions SET attempts = attempts + 1,"
    " next_attempt_at_ms = $2::bigint, last_error = $3 WHERE user_id = $1::uuid";

}  // namespace

std::unique_ptr<AccountPurger> AccountPurger::start(const std::string& conninfo, bool test_clock) {
  std::unique_ptr<AccountPurger> purger(new AccountPurger(conninfo, test_clock));
  purger->worker_.start(std::chrono::milliseconds(kPurgePollMs),
                        [p = purger.get()] { return p->purge_one(); });
  return purger;
}

AccountPurger::AccountPurger(std::string conninfo, bool test_clock)
    : conninfo_(std::move(conninfo)), test_clock_(test_clock) {}

AccountPurger::~AccountPurger() { stop(); }

bool AccountPurger::open() {
  if (db_ && db_->healthy()) return true;
  auto opened = PgConnection::open(conninfo_);
  if (!opened) return false;  // the database is away: the next round tries again
  db_ = std::move(*opened);
  return true;
}

bool AccountPurger::purge_one() {
  if (!open()) return false;
  auto fail = [&] {
    db_.reset();  // whatever state it is in, a fresh connection next round
    return false;
  };
  if (!db_->exec_script(kBegin)) return fail();
  int64_t now = system_now_ms();
  if (test_clock_) {
    auto offset = db_->exec(kTestOffset);
    if (!offset) return fail();
    if (offset->rows() == 1) now += std::stoll(offset->text(0, 0));
  }
  auto due = db_->exec(kDue, {std::to_string(now)});
  if (!due) return fail();
  if (due->rows() == 0) {
    if (!db_->exec_script(kCommit)) return fail();
    return false;
  }
  std::string user = due->text(0, 0);
  std::string email = due->text(0, 1);
  // Everything after the claim is one step: on any failure nothing of it stays.
  if (!db_->exec_script("SAVEPOINT purge")) return fail();
  Outcome<Done> purged = [&]() -> Outcome<Done> {
    if (auto as = db_->exec(kAsAccount, {user}); !as) return as.error();
    if (auto rows = db_->exec(kOwnRows); !rows) return rows.error();
    if (auto back = db_->exec_script(kBackToService); !back) return back.error();
    if (auto mail = db_->exec(kMail, {user, email}); !mail) return mail.error();
    if (auto links = db_->exec(kTestLinks, {email}); !links) return links.error();
    if (auto limit = db_->exec(kLimit, {kDeletionLimitBucket, token_digest_param(user)}); !limit)
      return limit.error();
    if (auto account = db_->exec(kAccount, {user}); !account) return account.error();
    return Done{};
  }();
  if (!purged) {
    // The log names neither the account nor its address.
    std::fprintf(stderr, "orvane-service: an account purge failed and waits: %s\n",
                 purged.error().message.c_str());
    if (!db_->exec_script("ROLLBACK TO SAVEPOINT purge; SET LOCAL ROLE NONE")) return fail();
    if (!db_->exec(kPostpone,
                   {user, std::to_string(now + kPurgeRetryMs), purged.error().message})) {
      return fail();
    }
  }
  if (!db_->exec_script(kCommit)) return fail();
  return purged.ok();
}

}  // namespace orvane::service
