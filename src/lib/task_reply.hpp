// Turning a blocking job's outcome into a task command's answer.
#pragma once

#include <string_view>
#include <utility>

#include "common/result.hpp"
#include "platform/app/ipc/call.hpp"
#include "platform/app/ipc/runtime.hpp"

namespace orvane {

// A value becomes its JSON, a CommandError passes unchanged, and a job the runtime dropped
// answers the command's lead text followed by the runtime's description.
template <typename T, typename ToJson>
CommandReply finish_job(runtime::JobOutcome<Result<T>>&& outcome, std::string_view lead,
                        ToJson&& to_json) {
  if (auto* dropped = std::get_if<runtime::JobNotCompleted>(&outcome)) {
    return fail_with(lead, dropped->description);
  }
  auto& result = std::get<0>(outcome);
  if (!result) return result.error();
  return to_json(std::move(result.value()));
}

template <typename ToJson>
CommandReply finish_job(runtime::JobOutcome<Result<void>>&& outcome, std::string_view lead,
                        ToJson&& to_json) {
  if (auto* dropped = std::get_if<runtime::JobNotCompleted>(&outcome)) {
    return fail_with(lead, dropped->description);
  }
  auto& result = std::get<0>(outcome);
  if (!result) return result.error();
  return to_json();
}

}  // namespace orvane
