// The connection pool opens its connections before the first request, each run once through
// the warm-up it is given, and lends exactly those; one that cannot open is left for borrow()
// to open (and to refuse) when it is needed.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>

#include "pg.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

std::string backend_of(PgConnection& connection) {
  auto pid = connection.exec("SELECT pg_backend_pid()");
  return pid ? pid->text(0, 0) : std::string();
}

TEST(ConnectionPool, FillOpensAndWarmsEveryConnectionThatBorrowThenLends) {
  PgPool pool(suite().conninfo, 3);
  std::mutex mutex;
  std::set<std::string> warmed;
  EXPECT_EQ(pool.fill([&](PgConnection& connection) {
    std::string pid = backend_of(connection);
    std::lock_guard lock(mutex);
    warmed.insert(pid);
  }),
            3u);
  ASSERT_EQ(warmed.size(), 3u);
  EXPECT_FALSE(warmed.count(""));
  // All three at once: each is one of those opened and warmed, none opened on the way.
  auto a = pool.borrow(std::chrono::milliseconds(100));
  auto b = pool.borrow(std::chrono::milliseconds(100));
  auto c = pool.borrow(std::chrono::milliseconds(100));
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  std::set<std::string> lent = {backend_of(**a), backend_of(**b), backend_of(**c)};
  EXPECT_EQ(lent, warmed);
  // The pool is bounded: a fourth waits and is refused.
  auto d = pool.borrow(std::chrono::milliseconds(50));
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().code, "53300");
}

TEST(ConnectionPool, AConnectionThatCannotOpenIsLeftForBorrow) {
  PgPool pool("host=/nonexistent-socket-folder dbname=none connect_timeout=1", 2);
  int warms = 0;
  EXPECT_EQ(pool.fill([&](PgConnection&) { ++warms; }), 0u);
  EXPECT_EQ(warms, 0);
  auto lease = pool.borrow(std::chrono::milliseconds(100));
  ASSERT_FALSE(lease.ok());
  EXPECT_EQ(lease.error().code, "08001");
}

}  // namespace
}  // namespace orvane::service::testing
