// The process-wide asynchronous runtime: worker threads that run tasks, and a pool of
// blocking threads for file and process work.
//
// Design note: a task is a C++20 coroutine on a worker. It hands blocking work to the pool
// with co_await run_blocking(job) and is resumed on a worker when the job ends, so a waiting
// task occupies no thread. Both pools are created on first use and never destroyed: the
// process ends with _exit, and tearing threads down at exit would only race with them.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace orvane::runtime {

// The workers' executor.
boost::asio::any_io_executor workers();
// The blocking pool's executor.
boost::asio::any_io_executor blocking_pool();

// Why a job has no result: the runtime dropped it before it ran.
struct JobNotCompleted {
  std::string description;
};
inline constexpr const char* kJobCancelledText = "task was cancelled";

template <typename T>
using JobOutcome = std::variant<T, JobNotCompleted>;

namespace detail {

// Runs the job once; if the pool destroys it unrun (as while it shuts down) it reports
// JobNotCompleted instead, so the waiting task still answers.
template <typename Job, typename Handler>
class BlockingJob {
 public:
  using Value = std::invoke_result_t<Job&>;
  BlockingJob(Job job, Handler handler) : job_(std::move(job)), handler_(std::move(handler)) {}
  BlockingJob(BlockingJob&& other) noexcept
      : job_(std::move(other.job_)), handler_(std::move(other.handler_)), armed_(other.armed_) {
    other.armed_ = false;
  }
  BlockingJob(const BlockingJob&) = delete;
  ~BlockingJob() {
    if (armed_) complete(JobOutcome<Value>(JobNotCompleted{kJobCancelledText}));
  }
  void operator()() {
    armed_ = false;
    complete(JobOutcome<Value>(std::in_place_index<0>, job_()));
  }

 private:
  void complete(JobOutcome<Value> outcome) {
    auto executor = boost::asio::get_associated_executor(handler_, workers());
    boost::asio::dispatch(executor,
                          [handler = std::move(handler_), outcome = std::move(outcome)]() mutable {
                            std::move(handler)(std::move(outcome));
                          });
  }
  Job job_;
  Handler handler_;
  bool armed_ = true;
};

}  // namespace detail

// Runs job() on the blocking pool and resumes the calling coroutine on its own executor with
// the job's value, or with JobNotCompleted when the runtime dropped the job. The job is moved
// from. It must be a named object: GCC 12 copies a temporary inside a co_await expression
// bit by bit, which corrupts a lambda that owns a std::string, so
//   auto job = [vault = std::move(vault)] { return list_vault(vault); };
//   auto outcome = co_await runtime::run_blocking(job);
template <typename Job>
boost::asio::awaitable<JobOutcome<std::invoke_result_t<Job&>>> run_blocking(Job& job) {
  using Value = std::invoke_result_t<Job&>;
  return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>, void(JobOutcome<Value>)>(
      [](auto handler, Job job) {
        boost::asio::post(blocking_pool(), detail::BlockingJob<Job, decltype(handler)>(
                                               std::move(job), std::move(handler)));
      },
      boost::asio::use_awaitable, std::move(job));
}

// Starts a detached task on the workers. An exception escaping a task is an invariant
// failure and ends the process.
template <typename Awaitable>
void spawn(Awaitable task) {
  boost::asio::co_spawn(workers(), std::move(task), [](std::exception_ptr error) {
    if (error) std::terminate();
  });
}

}  // namespace orvane::runtime
