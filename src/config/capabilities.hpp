// Which window may call which plugin command: the two capabilities of the application,
// resolved in advance into one table from command key ("plugin:window|close") to the grants
// that name it, plus the one command scope (the programs a page may start).
//
// Design note: allowing and refusing are one function, matching_grants; everything else asks
// it. Only plugin commands are judged here. The program's own commands have no grants and are
// open to every window of the application's own pages; the backend checks the invoke key and
// the page's origin before it asks this table.
#pragma once

#include <boost/json/object.hpp>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "platform/app/ipc/refusal_texts.hpp"  // a refused plugin call's text

namespace orvane::config {

inline constexpr const char* kMainWindowsCapability = "main-windows";
inline constexpr const char* kCaptureWindowCapability = "capture-window";

inline constexpr const char* kProgramNotAllowedLead =
    "program not allowed on the configured shell scope: ";

// The kind of page a grant applies to. Every grant here applies to the application's own
// pages (served by its scheme) and to no other origin.
enum class GrantOrigin { app_pages };

inline constexpr std::size_t kShellSidecarScopeId = 1;

struct Grant {
  std::string_view capability;
  std::string_view permission;  // the permission it was resolved from ("dialog:allow-ask")
  std::span<const std::string_view> window_patterns;
  std::span<const std::string_view> webview_patterns;  // always empty here
  GrantOrigin origin = GrantOrigin::app_pages;
  std::optional<std::size_t> scope_id;
};

struct CommandScope {
  std::vector<boost::json::object> allow;
  std::vector<boost::json::object> deny;
};

// A plugin's permission manifest as the grants were resolved from it: how many permissions
// it defines and the commands its default set allows (nested default sets for "core").
struct PermissionManifest {
  std::string_view name;
  std::size_t permission_count = 0;
  std::span<const std::string_view> default_set;
};

struct AccessTables {
  std::map<std::string, std::vector<Grant>, std::less<>> allowed;
  std::map<std::string, std::vector<Grant>, std::less<>> denied;  // empty
  std::map<std::size_t, CommandScope> scopes;                     // id 1: the shell sidecars
  std::span<const PermissionManifest> manifests;
};

// Built on first use and never changed; safe to read from any thread.
const AccessTables& access_tables();

// The commands a capability grants, as command keys, in table order.
std::vector<std::string> capability_commands(std::string_view capability);

// "*" matches any run of characters, every other character itself.
bool glob_matches(std::string_view pattern, std::string_view text);

// The grants for this command that apply to the window (a denied command has none). A key
// that is not of the form "plugin:NAME|COMMAND" has none either.
std::vector<const Grant*> matching_grants(std::string_view window_label,
                                          std::string_view command_key);

// Whether the capability's window patterns take in the window (the program's own commands
// that only some windows may call ask this, so they judge windows as the grants do).
bool capability_covers_window(std::string_view capability, std::string_view window_label);

// The judgement of a plugin call from the application's own pages: true when a grant of the
// calling window names the command.
bool plugin_command_allowed(std::string_view window_label, std::string_view command_key);

// The same judgement as a value: the kept grants, or the refusal text the page receives.
Result<std::vector<const Grant*>> check_plugin_command(std::string_view window_label,
                                                       std::string_view command_key);

// Whether the scope of one of these grants lets a page start the program: an allow entry
// with that name and sidecar true, and no deny entry for it.
bool shell_scope_allows_program(std::span<const Grant* const> grants, std::string_view program);

}  // namespace orvane::config
