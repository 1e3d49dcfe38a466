// The handler of every page call that is not a plugin call.
#pragma once

#include <string_view>

#include "lib/command_table.hpp"
#include "platform/app/ipc/call.hpp"
#include "platform/app/ipc/call_router.hpp"  // the framework's answer to a name no command has

namespace orvane {

// The answer of a command that ended with an exception (a library's length or allocation
// failure): "command failed: " and its text. No exception leaves a command.
inline constexpr const char* kCommandFailedLead = "command failed: ";

// Finds the command by its exact name. Answers false, leaving the call untouched, when no
// command has that name; otherwise the command owns the call and answers it, at once for an
// inline command, later from the runtime for a task.
bool dispatch_command(Call& call);

// The row of that exact name, or nullptr. Classified by length first.
const CommandRow* find_command(std::string_view name);

// Runs one row on the call: inline at once, or spawned as a task.
void run_command(const CommandRow& row, Call&& call);

}  // namespace orvane
