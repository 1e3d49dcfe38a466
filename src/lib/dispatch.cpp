#include "lib/dispatch.hpp"

#include <array>
#include <exception>
#include <optional>
#include <vector>

#include "platform/app/ipc/runtime.hpp"

namespace orvane {

namespace {

constexpr std::size_t kLongestName = 32;

// Rows grouped by name length, built once: an unknown name costs a length check and a
// handful of comparisons at most.
const std::array<std::vector<const CommandRow*>, kLongestName + 1>& rows_by_length() {
  static const auto* index = [] {
    auto* table = new std::array<std::vector<const CommandRow*>, kLongestName + 1>();
    for (const auto& row : command_table()) {
      if (row.name.size() > kLongestName) std::abort();  // invariant: names are short
      (*table)[row.name.size()].push_back(&row);
    }
    return table;
  }();
  return *index;
}

CommandReply failed_with(const std::exception& error) {
  return fail_with(kCommandFailedLead, error.what());
}

boost::asio::awaitable<void> run_task(Call call, TaskCommand command) {
  std::optional<CommandReply> reply;
  try {
    reply.emplace(co_await command(call));
  } catch (const std::exception& error) {
    reply.emplace(failed_with(error));
  }
  call.responder.answer(std::move(*reply));
}

}  // namespace

const CommandRow* find_command(std::string_view name) {
  const auto& index = rows_by_length();
  if (name.size() >= index.size()) return nullptr;
  for (const CommandRow* row : index[name.size()]) {
    if (row->name == name) return row;
  }
  return nullptr;
}

void run_command(const CommandRow& row, Call&& call) {
  if (const auto* inline_command = std::get_if<InlineCommand>(&row.run)) {
    std::optional<CommandReply> reply;
    try {
      reply.emplace((*inline_command)(call));
    } catch (const std::exception& error) {
      reply.emplace(failed_with(error));
    }
    call.responder.answer(std::move(*reply));
    return;
  }
  // The whole call moves into the task; no argument is looked at on this thread.
  runtime::spawn(run_task(std::move(call), std::get<TaskCommand>(row.run)));
}

bool dispatch_command(Call& call) {
  const CommandRow* row = find_command(call.name);
  if (row == nullptr) return false;
  run_command(*row, std::move(call));
  return true;
}

}  // namespace orvane
