/*
 * Builds the AppContext on a new thread with a chosen stack size and waits for that thread to
 * finish. The outcome is the context, ContextThreadNotStarted, or ContextCreationFailed carrying
 * the exception's text. Thread and caller share a ContextJob that lives on the caller's stack. The
 * job stays valid because the caller joins the thread before it reads the job or returns.
 */
#include "lib/context_thread.hpp"

#include <pthread.h>

#include <exception>
#include <optional>

namespace orvane {

namespace {

// The job is written only by the thread and read by the caller only after the join. make points at
// the caller's function, which outlives the thread.
struct ContextJob {
  const std::function<AppContext()>* make = nullptr;
  std::optional<AppContext> context;
  std::string failure;
};

// The thread's entry: the one place where a failure of the context's creation is caught.
void* context_thread_main(void* argument) {
  auto* job = static_cast<ContextJob*>(argument);
  try {
    // The context is constructed in place from make's result. If make throws, context stays empty.
    job->context.emplace((*job->make)());
  } catch (const std::exception& error) {
    job->failure = error.what();
  } catch (...) {
    // A throw of something other than std::exception still leaves a failure text, so the caller
    // always has a message.
    job->failure = "unknown failure";
  }
  return nullptr;
}

}  // namespace

ContextOutcome build_context_on_thread(const std::function<AppContext()>& make,
                                       std::size_t stack_bytes) {
  pthread_attr_t attributes;
  // A failed attribute setup is reported as a thread that did not start.
  if (pthread_attr_init(&attributes) != 0) return ContextThreadNotStarted{};
  ContextJob job;
  job.make = &make;
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                       pthread_create(&thread, &attributes, &context_thread_main, &job) == 0;
  // The attributes are destroyed whether or not the thread started.
  pthread_attr_destroy(&attributes);
  if (!started) return ContextThreadNotStarted{};
  // The join has to succeed before job is read or leaves scope, because the thread holds a pointer
  // to it. If the join fails, the process aborts.
  if (pthread_join(thread, nullptr) != 0) std::abort();  // invariant: a joinable thread we own
  // An empty context means the thread caught a throw, and failure holds its text.
  if (!job.context) return ContextCreationFailed{std::move(job.failure)};
  return std::move(*job.context);
}

}  // namespace orvane
