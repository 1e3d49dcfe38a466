#include "platform/app/ipc/runtime.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <future>
#include <memory>
#include <thread>

namespace orvane {
namespace {

// A job the pool destroys unrun (as a pool that shuts down does) still reports, so the task
// waiting on it answers instead of hanging.
TEST(Runtime, AJobDestroyedUnrunReportsThatItDidNotComplete) {
  std::promise<runtime::JobOutcome<int>> reported;
  bool ran = false;
  {
    boost::asio::io_context never_run;
    auto job = [&ran] {
      ran = true;
      return 7;
    };
    auto handler = [&reported](runtime::JobOutcome<int> outcome) {
      reported.set_value(std::move(outcome));
    };
    boost::asio::post(never_run,
                      runtime::detail::BlockingJob<decltype(job), decltype(handler)>(job, handler));
  }  // the io_context drops the queued job here
  auto outcome = reported.get_future().get();
  EXPECT_FALSE(ran);
  ASSERT_TRUE(std::holds_alternative<runtime::JobNotCompleted>(outcome));
  EXPECT_EQ(std::get<runtime::JobNotCompleted>(outcome).description, "task was cancelled");
}

TEST(Runtime, AJobThatRunsReportsItsValueOnAWorker) {
  std::promise<std::pair<int, std::thread::id>> reported;
  auto job = [] { return 7; };
  auto task = [&]() -> boost::asio::awaitable<void> {
    auto outcome = co_await runtime::run_blocking(job);
    reported.set_value({std::get<0>(outcome), std::this_thread::get_id()});
  };
  runtime::spawn(task());
  const auto [value, thread] = reported.get_future().get();
  EXPECT_EQ(value, 7);
  EXPECT_NE(thread, std::this_thread::get_id());
}

}  // namespace
}  // namespace orvane
