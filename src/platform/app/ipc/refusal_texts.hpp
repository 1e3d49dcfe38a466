// The framework's answers to refused calls, in one place for the router that answers them and
// the grant tables that judge plugin calls. "{}" is the command text as sent, or the plugin's
// name.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

inline constexpr const char* kInvalidInvokeKeyText =
    "the call does not carry this run's invoke key";
inline constexpr const char* kNotAllowedByAclPattern = "Command {} not allowed by ACL";
inline constexpr const char* kCommandNotFoundPattern = "Command {} not found";
inline constexpr const char* kPluginNotFoundPattern = "plugin {} not found";

std::string command_not_found_text(std::string_view name);
std::string not_allowed_by_acl_text(std::string_view command_key);
std::string plugin_not_found_text(std::string_view plugin);

}  // namespace orvane
