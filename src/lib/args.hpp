// Taking a command's arguments by key, with the framework's argument-error texts:
// "invalid args `<key>` for command `<command>`: <reason>".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "platform/app/call.hpp"

namespace orvane::args {

inline constexpr const char* kMissingKeyReason = "command {command} missing required key {key}";
inline constexpr const char* kBytesPayloadReason =
    "command {command} expected a value for key {key} but the IPC call used a bytes payload";

Result<std::string> string_arg(const Call& call, std::string_view key);
Result<std::optional<std::string>> optional_string_arg(const Call& call, std::string_view key);
Result<std::optional<std::uint64_t>> optional_u64_arg(const Call& call, std::string_view key);
Result<std::vector<std::string>> string_array_arg(const Call& call, std::string_view key);
Result<Bytes> byte_array_arg(const Call& call, std::string_view key);

}  // namespace orvane::args
