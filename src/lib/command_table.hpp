// The one table of the program's own commands: one row per command, its name and how it
// runs. Inline commands run to completion on the event-loop thread; task commands run as
// coroutines on the asynchronous runtime.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <span>
#include <string_view>
#include <variant>

#include "platform/app/ipc/call.hpp"

namespace orvane {

using InlineCommand = CommandReply (*)(Call& call);
using TaskCommand = boost::asio::awaitable<CommandReply> (*)(Call& call);

struct CommandRow {
  std::string_view name;
  std::variant<InlineCommand, TaskCommand> run;
};

std::span<const CommandRow> command_table();

}  // namespace orvane
