// The connection pool opens its connections before the first request, each run once through
// the warm-up it is given, and lends exactly those; one that cannot open is left for borrow()
// to open (and to refuse) when it is needed. A connection prepares the statements it pipelines.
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

namespace orvane::service::testing {
namespace {

// Statement texts are prepared on the connection as they first go out; whatever happens to a
// pipeline (two new texts, the same text twice, a failure before or at a new text), the
// statements answer the same as unprepared ones would, there and in every later pipeline.
TEST(Pipeline, PreparedTextsAnswerTheSameWhateverHappensToThePipeline) {
  auto opened = PgConnection::open(suite().conninfo);
  ASSERT_TRUE(opened.ok());
  PgConnection& db = **opened;
  const std::string twice = "SELECT $1::int * 2";
  const std::string plus = "SELECT $1::int + 1";
  const std::string never = "SELECT $1::int - 1";
  const std::string unknown = "SELECT * FROM no_such_table_here WHERE x = $1";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Two new texts, and one of them twice.
    auto first = db.pipeline({{twice, {"3"}}, {plus, {"3"}}, {twice, {"5"}}});
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_EQ((*first)[0].text(0, 0), "6");
    EXPECT_EQ((*first)[1].text(0, 0), "4");
    EXPECT_EQ((*first)[2].text(0, 0), "10");
    // A text the engine refuses, with a new text after it that is skipped.
    size_t failed_at = 99;
    auto refused = db.pipeline({{plus, {"1"}}, {unknown, {"1"}}, {never, {"1"}}}, &failed_at);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, "42P01");
    EXPECT_EQ(failed_at, 1u);
    // A failure at run time, before a text seen already.
    failed_at = 99;
    auto failed = db.pipeline({{"SELECT 1 / $1::int", {"0"}}, {twice, {"1"}}}, &failed_at);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, "22012");
    EXPECT_EQ(failed_at, 0u);
    // The skipped text, now run.
    auto after = db.pipeline({{never, {"1"}}, {twice, {"7"}}});
    ASSERT_TRUE(after.ok()) << after.error().message;
    EXPECT_EQ((*after)[0].text(0, 0), "0");
    EXPECT_EQ((*after)[1].text(0, 0), "14");
    EXPECT_FALSE(db.in_transaction());
  }
  // A fresh session at the engine (as after a broken connection) prepares them again.
  ASSERT_TRUE(db.reset());
  auto again = db.pipeline({{twice, {"4"}}, {plus, {"4"}}});
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ((*again)[0].text(0, 0), "8");
  EXPECT_EQ((*again)[1].text(0, 0), "5");
}

}  // namespace
}  // namespace orvane::service::testing
