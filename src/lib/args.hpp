// Taking a command's arguments by key, with the framework's argument-error texts:
// "invalid args `<key>` for command `<command>`: <reason>".
//
// Each key is first checked against the command's row of the command table: a key (or kind)
// the row does not give is refused with kNotInTablePattern before the page's arguments are
// read, so C++ that drifts from the table fails on its first call rather than reading a key the
// pages never send. Calls to names outside the table (test rows) are not checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "platform/app/ipc/call.hpp"

namespace orvane::args {

// "{}" is the command, then the key. A missing key is worded by kMissingKeyPattern
// (arg_errors.hpp), as plugin commands word it.
// "{}" is the command, then the key; the kind as asked follows.
inline constexpr const char* kNotInTablePattern =
    "command {} reads key {}, which its row of the command table does not give as ";
inline constexpr const char* kBytesPayloadReason =
    "command {} expected a value for key {} but the IPC call used a bytes payload";

Result<std::string> string_arg(const Call& call, std::string_view key);
Result<std::optional<std::string>> optional_string_arg(const Call& call, std::string_view key);
Result<std::optional<std::uint64_t>> optional_u64_arg(const Call& call, std::string_view key);
Result<std::vector<std::string>> string_array_arg(const Call& call, std::string_view key);
Result<Bytes> byte_array_arg(const Call& call, std::string_view key);

}  // namespace orvane::args
