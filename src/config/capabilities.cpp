/*
 * Builds a table from plugin command keys to the grants that allow them, for two capabilities
 * whose window patterns are fixed arrays, and answers every permission question from it.
 * resolve_tables expands the core default sets, each capability's extra commands and the one shell
 * scope into grants. access_tables keeps the result in a function-local static, so the spans and
 * Grant pointers it hands out live as long as the program. matching_grants is the single check: it
 * filters a command's grants by glob-matching their window patterns against the label.
 * plugin_command_allowed, check_plugin_command and shell_scope_allows_program build on its result.
 */
#include "config/capabilities.hpp"

#include <array>

namespace orvane::config {

namespace {

using namespace std::string_view_literals;

// The default sets of the framework's core plugins, which both capabilities include whole.
constexpr std::array kCoreAppDefault = {
    "bundle_type"sv,       "identifier"sv,       "name"sv,
    "register_listener"sv, "remove_listener"sv,  "supports_multiple_windows"sv,
    "version"sv,           "framework_version"sv};
constexpr std::array kCoreEventDefault = {"emit"sv, "emit_to"sv, "listen"sv, "unlisten"sv};
constexpr std::array kCoreImageDefault = {"from_bytes"sv, "from_path"sv, "new"sv, "rgba"sv,
                                          "size"sv};
constexpr std::array kCoreMenuDefault = {"append"sv,
                                         "create_default"sv,
                                         "get"sv,
                                         "insert"sv,
                                         "is_checked"sv,
                                         "is_enabled"sv,
                                         "items"sv,
                                         "new"sv,
                                         "popup"sv,
                                         "prepend"sv,
                                         "remove"sv,
                                         "remove_at"sv,
                                         "set_accelerator"sv,
                                         "set_as_app_menu"sv,
                                         "set_as_help_menu_for_nsapp"sv,
                                         "set_as_window_menu"sv,
                                         "set_as_windows_menu_for_nsapp"sv,
                                         "set_checked"sv,
                                         "set_enabled"sv,
                                         "set_icon"sv,
                                         "set_text"sv,
                                         "text"sv};
constexpr std::array kCorePathDefault = {
    "basename"sv, "dirname"sv,   "extname"sv, "is_absolute"sv,
    "join"sv,     "normalize"sv, "resolve"sv, "resolve_directory"sv};
constexpr std::array kCoreResourcesDefault = {"close"sv};
constexpr std::array kCoreTrayDefault = {"get_by_id"sv,
                                         "new"sv,
                                         "remove_by_id"sv,
                                         "set_icon"sv,
                                         "set_icon_as_template"sv,
                                         "set_icon_with_as_template"sv,
                                         "set_menu"sv,
                                         "set_show_menu_on_left_click"sv,
                                         "set_temp_dir_path"sv,
                                         "set_title"sv,
                                         "set_tooltip"sv,
                                         "set_visible"sv};
constexpr std::array kCoreWebviewDefault = {"get_all_webviews"sv, "internal_toggle_devtools"sv,
                                            "webview_position"sv, "webview_size"sv};
constexpr std::array kCoreWindowDefault = {"activity_name"sv,
                                           "available_monitors"sv,
                                           "current_monitor"sv,
                                           "cursor_position"sv,
                                           "get_all_windows"sv,
                                           "inner_position"sv,
                                           "inner_size"sv,
                                           "internal_toggle_maximize"sv,
                                           "is_always_on_top"sv,
                                           "is_closable"sv,
                                           "is_decorated"sv,
                                           "is_enabled"sv,
                                           "is_focused"sv,
                                           "is_fullscreen"sv,
                                           "is_maximizable"sv,
                                           "is_maximized"sv,
                                           "is_minimizable"sv,
                                           "is_minimized"sv,
                                           "is_resizable"sv,
                                           "is_visible"sv,
                                           "monitor_from_point"sv,
                                           "outer_position"sv,
                                           "outer_size"sv,
                                           "primary_monitor"sv,
                                           "scale_factor"sv,
                                           "scene_identifier"sv,
                                           "theme"sv,
                                           "title"sv};
// Names nested core default sets rather than commands and serves only as the "core" manifest's
// default set; the grants themselves come from kCoreSets below.
constexpr std::array kCoreDefault = {
    "core:path:default"sv,      "core:event:default"sv, "core:window:default"sv,
    "core:webview:default"sv,   "core:app:default"sv,   "core:image:default"sv,
    "core:resources:default"sv, "core:menu:default"sv,  "core:tray:default"sv};
constexpr std::array kDialogDefault = {"message"sv, "save"sv, "open"sv};
constexpr std::array kNotificationDefault = {"batch"sv,
                                             "cancel"sv,
                                             "check_permissions"sv,
                                             "create_channel"sv,
                                             "delete_channel"sv,
                                             "get_active"sv,
                                             "get_pending"sv,
                                             "is_permission_granted"sv,
                                             "list_channels"sv,
                                             "notify"sv,
                                             "permission_state"sv,
                                             "register_action_types"sv,
                                             "register_listener"sv,
                                             "remove_active"sv,
                                             "remove_listener"sv,
                                             "request_permission"sv,
                                             "show"sv};
constexpr std::array kProcessDefault = {"exit"sv, "restart"sv};
constexpr std::array kShellDefault = {"open"sv};
constexpr std::array kUpdaterDefault = {"check"sv, "download"sv, "install"sv,
                                        "download_and_install"sv};
// The element type is given explicitly because an empty braced list cannot deduce it; manifests
// without default commands get an empty span from it.
constexpr std::array<std::string_view, 0> kEmptySet = {};

// Copied into AccessTables::manifests as a span of static arrays; no check in this file reads the
// counts or default sets recorded here.
constexpr std::array kManifests = {
    PermissionManifest{"core", 0, kCoreDefault},
    PermissionManifest{"core:app", 32, kCoreAppDefault},
    PermissionManifest{"core:event", 8, kCoreEventDefault},
    PermissionManifest{"core:image", 10, kCoreImageDefault},
    PermissionManifest{"core:menu", 44, kCoreMenuDefault},
    PermissionManifest{"core:path", 16, kCorePathDefault},
    PermissionManifest{"core:resources", 2, kCoreResourcesDefault},
    PermissionManifest{"core:tray", 24, kCoreTrayDefault},
    PermissionManifest{"core:webview", 36, kCoreWebviewDefault},
    PermissionManifest{"core:window", 158, kCoreWindowDefault},
    PermissionManifest{"dialog", 10, kDialogDefault},
    PermissionManifest{"global-shortcut", 10, kEmptySet},
    PermissionManifest{"notification", 34, kNotificationDefault},
    PermissionManifest{"process", 4, kProcessDefault},
    PermissionManifest{"shell", 10, kShellDefault},
    PermissionManifest{"updater", 8, kUpdaterDefault},
    // A plugin the program does not register; no capability names it.
    PermissionManifest{"engagement", 12, kEmptySet},
};

// "main" matches only that exact label, and "main-*" matches any label with that prefix, including
// "main-" itself, since "*" may match nothing.
constexpr std::array kMainWindowPatterns = {"main"sv, "main-*"sv};
constexpr std::array kCaptureWindowPatterns = {"capture"sv};

// Ties a core plugin's name, used to build its command keys, to the permission its grants record
// and to the commands of its default set.
struct CoreSet {
  std::string_view plugin;
  std::string_view permission;
  std::span<const std::string_view> commands;
};
// Drives shared_commands; this order sets the order in which grants are appended, not the key
// order, because allowed is a sorted map.
constexpr std::array kCoreSets = {
    CoreSet{"app", "core:app:default", kCoreAppDefault},
    CoreSet{"event", "core:event:default", kCoreEventDefault},
    CoreSet{"image", "core:image:default", kCoreImageDefault},
    CoreSet{"menu", "core:menu:default", kCoreMenuDefault},
    CoreSet{"path", "core:path:default", kCorePathDefault},
    CoreSet{"resources", "core:resources:default", kCoreResourcesDefault},
    CoreSet{"tray", "core:tray:default", kCoreTrayDefault},
    CoreSet{"webview", "core:webview:default", kCoreWebviewDefault},
    CoreSet{"window", "core:window:default", kCoreWindowDefault},
};

// ("window", "close") gives "plugin:window|close", the same form that is_plugin_key accepts.
std::string command_key(std::string_view plugin, std::string_view command) {
  std::string key = "plugin:";
  key += plugin;
  key += '|';
  key += command;
  return key;
}

// A command before it is bound to a capability: its key, the permission string the grant keeps,
// and a scope id only when a CommandScope further limits the call.
struct Resolved {
  std::string key;
  std::string_view permission;
  std::optional<std::size_t> scope_id;
};

// The 93 commands both capabilities grant: the core default sets and closing the window.
std::vector<Resolved> shared_commands() {
  std::vector<Resolved> commands;
  for (const CoreSet& set : kCoreSets)
    for (std::string_view command : set.commands)
      commands.push_back({command_key(set.plugin, command), set.permission, std::nullopt});
  // close is not in the window default set, so it is granted separately under its own permission
  // name.
  commands.push_back({command_key("window", "close"), "core:window:allow-close", std::nullopt});
  return commands;
}

// The notification and updater entries reuse the default arrays, so these grants list exactly the
// commands those manifests record.
std::vector<Resolved> main_only_commands() {
  std::vector<Resolved> commands;
  commands.push_back(
      {command_key("window", "start_dragging"), "core:window:allow-start-dragging", std::nullopt});
  // message, ask and confirm all resolve to the message command: three grants for one key.
  commands.push_back({command_key("dialog", "message"), "dialog:allow-message", std::nullopt});
  commands.push_back({command_key("dialog", "message"), "dialog:allow-ask", std::nullopt});
  commands.push_back({command_key("dialog", "message"), "dialog:allow-confirm", std::nullopt});
  commands.push_back({command_key("dialog", "open"), "dialog:allow-open", std::nullopt});
  commands.push_back({command_key("dialog", "save"), "dialog:allow-save", std::nullopt});
  for (std::string_view command : kNotificationDefault)
    commands.push_back(
        {command_key("notification", command), "notification:default", std::nullopt});
  commands.push_back({command_key("process", "restart"), "process:allow-restart", std::nullopt});
  commands.push_back({command_key("shell", "open"), "shell:allow-open", std::nullopt});
  // The only grant that carries a scope id; shell_scope_allows_program looks this id up in
  // tables.scopes to decide which programs execute may start.
  commands.push_back(
      {command_key("shell", "execute"), "shell:allow-execute", kShellSidecarScopeId});
  for (std::string_view command : kUpdaterDefault)
    commands.push_back({command_key("updater", command), "updater:default", std::nullopt});
  return commands;
}

// Only the capture window is granted destroy; the main windows get no grant for it.
std::vector<Resolved> capture_only_commands() {
  return {{command_key("window", "destroy"), "core:window:allow-destroy", std::nullopt}};
}

// Appends one grant per command under its key. A key that is already present gains another grant
// rather than losing the old one, so each shared key ends with one grant per capability and
// dialog|message holds three for main-windows. Patterns are stored as a span, so they must outlive
// the tables; the static arrays do.
void add_grants(AccessTables& tables, std::string_view capability,
                std::span<const std::string_view> patterns, const std::vector<Resolved>& commands) {
  for (const Resolved& command : commands) {
    tables.allowed[command.key].push_back(Grant{
        capability, command.permission, patterns, {}, GrantOrigin::app_pages, command.scope_id});
  }
}

// Each allow entry is a JSON object with args true, the program name and sidecar true; deny stays
// empty.
CommandScope shell_sidecar_scope() {
  CommandScope scope;
  for (const char* program : {"binaries/pandoc", "binaries/typst"})
    scope.allow.push_back({{"args", true}, {"name", program}, {"sidecar", true}});
  return scope;
}

// Main-window grants are added before capture-window grants, so in every shared key's list the
// main-windows grant comes first, and matching_grants keeps that order.
AccessTables resolve_tables() {
  AccessTables tables;
  const auto shared = shared_commands();
  add_grants(tables, kMainWindowsCapability, kMainWindowPatterns, shared);
  add_grants(tables, kMainWindowsCapability, kMainWindowPatterns, main_only_commands());
  add_grants(tables, kCaptureWindowCapability, kCaptureWindowPatterns, shared);
  add_grants(tables, kCaptureWindowCapability, kCaptureWindowPatterns, capture_only_commands());
  // Registers the scope under the same id that the shell execute grant carries; without it, the
  // lookup in shell_scope_allows_program finds nothing and no program passes.
  tables.scopes.emplace(kShellSidecarScopeId, shell_sidecar_scope());
  tables.manifests = kManifests;
  return tables;
}

// Requires a non-empty plugin name and a non-empty command around the first "|". "plugin:" is
// seven characters, so bar > 7 rejects "plugin:|close" (bar 7), and bar + 1 < size rejects
// "plugin:window|"; "plugin:window|close" has bar 13 of 19 characters and passes.
bool is_plugin_key(std::string_view key) {
  if (!key.starts_with("plugin:")) return false;
  const std::size_t bar = key.find('|');
  return bar != std::string_view::npos && bar > 7 && bar + 1 < key.size();
}

}  // namespace

// As a function-local static, the tables are built once, on the first call, and every later call
// returns the same object, so spans and Grant pointers into it stay valid.
const AccessTables& access_tables() {
  static const AccessTables tables = resolve_tables();
  return tables;
}

// Walks the sorted map, so keys come out in lexical order; the break adds a key only once even
// when the capability holds several grants for it, as with dialog|message.
std::vector<std::string> capability_commands(std::string_view capability) {
  std::vector<std::string> keys;
  for (const auto& [key, grants] : access_tables().allowed) {
    for (const Grant& grant : grants) {
      if (grant.capability == capability) {
        keys.push_back(key);
        break;
      }
    }
  }
  return keys;
}

// Matching is case-sensitive and must cover the whole text. For pattern "main-*" against "main-2",
// five literal characters match, the "*" records star 4 and star_text 5, and the final '2' finds
// the pattern exhausted, so backtracking lets the star absorb it and p ends at 6, the pattern
// length. "main" against "main-*" fails because the text ends with "-" still unmatched.
bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative matching with one backtrack point: the last "*" seen.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The checks run in order: key shape, then the deny table, which wins over any grant, then the
// allow table. A grant is kept when any one of its window patterns matches the label, and the
// returned pointers point into the static tables.
std::vector<const Grant*> matching_grants(std::string_view window_label,
                                          std::string_view command_key) {
  std::vector<const Grant*> kept;
  if (!is_plugin_key(command_key)) return kept;
  const AccessTables& tables = access_tables();
  if (tables.denied.find(command_key) != tables.denied.end()) return kept;
  auto found = tables.allowed.find(command_key);
  if (found == tables.allowed.end()) return kept;
  for (const Grant& grant : found->second) {
    bool applies = false;
    for (std::string_view pattern : grant.window_patterns)
      applies = applies || glob_matches(pattern, window_label);
    if (applies) kept.push_back(&grant);
  }
  return kept;
}

// Uses the same pattern arrays as the grants do; an unknown capability leaves patterns empty and
// so covers no window.
bool capability_covers_window(std::string_view capability, std::string_view window_label) {
  std::span<const std::string_view> patterns;
  if (capability == kMainWindowsCapability) patterns = kMainWindowPatterns;
  if (capability == kCaptureWindowCapability) patterns = kCaptureWindowPatterns;
  for (std::string_view pattern : patterns) {
    if (glob_matches(pattern, window_label)) return true;
  }
  return false;
}

// Discards the grants themselves; check_plugin_command returns them for callers that must also
// check a scope.
bool plugin_command_allowed(std::string_view window_label, std::string_view command_key) {
  return !matching_grants(window_label, command_key).empty();
}

// An empty match list becomes the same refusal text, built from the key, whatever the cause: a
// malformed key, a deny, no grant, or no matching pattern.
Result<std::vector<const Grant*>> check_plugin_command(std::string_view window_label,
                                                       std::string_view command_key) {
  auto grants = matching_grants(window_label, command_key);
  if (grants.empty()) return fail(not_allowed_by_acl_text(command_key));
  return grants;
}

// Examines each grant's scope in turn and answers true at the first allow entry that names the
// program with a boolean sidecar of true. A grant with no scope, an unknown scope id, or a deny
// list that names the program is skipped, so a deny in one scope does not stop an allow in
// another. Names compare exactly: "binaries/pandoc" passes the execute grant's scope, while
// "pandoc" does not.
bool shell_scope_allows_program(std::span<const Grant* const> grants, std::string_view program) {
  const AccessTables& tables = access_tables();
  const auto names_program = [&](const boost::json::object& entry) {
    const auto* name = entry.if_contains("name");
    // A missing name or a non-string name never matches.
    return name != nullptr && name->is_string() && name->get_string() == program;
  };
  for (const Grant* grant : grants) {
    if (!grant->scope_id) continue;
    auto scope = tables.scopes.find(*grant->scope_id);
    if (scope == tables.scopes.end()) continue;
    bool denied = false;
    for (const auto& entry : scope->second.deny) denied = denied || names_program(entry);
    if (denied) continue;
    for (const auto& entry : scope->second.allow) {
      const auto* sidecar = entry.if_contains("sidecar");
      if (names_program(entry) && sidecar != nullptr && sidecar->is_bool() && sidecar->as_bool())
        return true;
    }
  }
  return false;
}

}  // namespace orvane::config
