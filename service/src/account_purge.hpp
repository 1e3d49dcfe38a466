// Removes the accounts queued for deletion: one thread per server started with --purge that
// looks for queued accounts (at once when this server queued one, else every poll interval),
// takes one with FOR UPDATE SKIP LOCKED so other servers skip it, and in one transaction
// removes every row it owns (as that account, under the row policies), its mail and finally
// the account, whose queue row goes with it. A failed purge is rolled back and tried again
// later.
#pragma once

#include <memory>
#include <string>

#include "pg.hpp"
#include "polling_worker.hpp"

namespace orvane::service {

inline constexpr int64_t kPurgePollMs = 1000;
inline constexpr int64_t kPurgeRetryMs = 60 * 1000;

class AccountPurger {
 public:
  // `test_clock`: the service runs with test hooks, so due times follow the test clock.
  static std::unique_ptr<AccountPurger> start(const std::string& conninfo, bool test_clock);
  ~AccountPurger();
  void nudge() { worker_.nudge(); }
  void stop() { worker_.stop(); }

 private:
  AccountPurger(std::string conninfo, bool test_clock);
  // Purges one due account; false when none was due or the database failed.
  bool purge_one();
  bool open();

  std::string conninfo_;
  bool test_clock_;
  std::unique_ptr<PgConnection> db_;
  // Last, so it stops before the members its rounds use go.
  PollingWorker worker_;
};

}  // namespace orvane::service
