// Removes the accounts queued for deletion: one thread per server started with --purge that
// looks for queued accounts (at once when this server queued one, else every poll interval),
// takes one with FOR UPDATE SKIP LOCKED so other servers skip it, and in one transaction
// removes every row it owns (as that account, under the row policies), its mail and finally
// the account, whose queue row goes with it. A failed purge is rolled back and tried again
// later.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "pg.hpp"

namespace orvane::service {

inline constexpr int64_t kPurgePollMs = 1000;
inline constexpr int64_t kPurgeRetryMs = 60 * 1000;

class AccountPurger {
 public:
  // `test_clock`: the service runs with test hooks, so due times follow the test clock.
  static std::unique_ptr<AccountPurger> start(const std::string& conninfo, bool test_clock);
  ~AccountPurger();
  void nudge();
  void stop();

 private:
  AccountPurger(std::string conninfo, bool test_clock);
  void run();
  // Purges one due account; false when none was due or the database failed.
  bool purge_one();
  bool open();

  std::string conninfo_;
  bool test_clock_;
  std::unique_ptr<PgConnection> db_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool nudged_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orvane::service
