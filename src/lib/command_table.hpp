// The table of the program's own commands: one row per command, its name, how it runs, the
// argument keys it takes, its reply form and the windows that may call it. Inline commands run
// to completion on the event-loop thread; task commands run as coroutines on the asynchronous
// runtime.
//
// Design note: the rows are generated at build time from src/lib/commands.json, which also
// gives the pages' command types (web/src/native/commands.generated.ts), so the two languages
// cannot drift apart. The argument readers (args.hpp) check each key a command asks for against
// its row.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <span>
#include <string_view>
#include <variant>

#include "platform/app/ipc/call.hpp"

namespace orvane {

using InlineCommand = CommandReply (*)(Call& call);
using TaskCommand = boost::asio::awaitable<CommandReply> (*)(Call& call);

enum class ArgKind { string, optional_string, optional_u64, string_array, byte_array };

// The kind as the table names it: "string", "optional unsigned integer", ...
std::string_view arg_kind_name(ArgKind kind);

struct ArgRule {
  std::string_view key;
  ArgKind kind;
};

// A JSON value, or (vault_read_bytes) the raw bytes as the reply body.
enum class ReplyForm { json, bytes };

// Which windows may call the command; a command outside `any` refuses other windows itself.
// main_windows: the windows of the main-windows capability ("main" and "main-*").
enum class CommandWindows { any, main, capture, main_windows };

struct CommandRow {
  std::string_view name;
  std::variant<InlineCommand, TaskCommand> run;
  std::span<const ArgRule> args = {};
  ReplyForm reply = ReplyForm::json;
  CommandWindows windows = CommandWindows::any;
};

std::span<const CommandRow> command_table();

}  // namespace orvane
