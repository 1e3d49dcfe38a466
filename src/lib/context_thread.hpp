// Building the application context on a thread of its own, with a large stack, while the
// main thread waits.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <variant>

#include "config/app_context.hpp"

namespace orvane {

inline constexpr std::size_t kContextThreadStackBytes = 8u * 1024u * 1024u;
inline constexpr const char* kContextThreadNotStartedText =
    "unable to create thread with 8MiB stack";
inline constexpr const char* kContextFailedText =
    "the application context failed during its creation";

struct ContextThreadNotStarted {};
struct ContextCreationFailed {
  std::string reason;
};
using ContextOutcome = std::variant<AppContext, ContextThreadNotStarted, ContextCreationFailed>;

// Runs make on a new thread with a stack of stack_bytes and waits for it. An exception that
// escapes make is the thread's failure: it is caught at the thread's edge and reported.
ContextOutcome build_context_on_thread(const std::function<AppContext()>& make,
                                       std::size_t stack_bytes = kContextThreadStackBytes);

}  // namespace orvane
