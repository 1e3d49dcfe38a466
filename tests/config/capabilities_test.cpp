// The access tables: their counts, and which window may call which plugin command.
#include "config/capabilities.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <set>

namespace orvane::config {
namespace {

// capability_commands must return sorted lists, because set_intersection and set_difference need
// sorted input. The counts fit together: 121 main plus 94 capture minus 93 shared gives 122
// distinct commands, which is the size of the allowed table. The single capture-only command is
// destroy.
TEST(Capabilities, EachCapabilityGrantsItsExactNumberOfCommands) {
  const auto main = capability_commands(kMainWindowsCapability);
  const auto capture = capability_commands(kCaptureWindowCapability);
  EXPECT_EQ(main.size(), 121u);
  EXPECT_EQ(capture.size(), 94u);

  std::vector<std::string> shared;
  std::set_intersection(main.begin(), main.end(), capture.begin(), capture.end(),
                        std::back_inserter(shared));
  EXPECT_EQ(shared.size(), 93u);
  std::vector<std::string> capture_only;
  std::set_difference(capture.begin(), capture.end(), main.begin(), main.end(),
                      std::back_inserter(capture_only));
  EXPECT_EQ(capture_only, std::vector<std::string>{"plugin:window|destroy"});
  EXPECT_EQ(access_tables().allowed.size(), 122u);
  EXPECT_TRUE(access_tables().denied.empty());
}

// A label passes when it equals a capability's window pattern or matches it as a glob such as
// main-*, so main-12 qualifies while main2, Main and capture-1 do not. A key must have the full
// plugin:name|command form with exactly one bar.
TEST(Capabilities, WindowsMayCallExactlyWhatTheirCapabilityGrants) {
  struct Case {
    const char* label;
    const char* key;
    bool allowed;
  };
  const Case cases[] = {
      {"capture", "plugin:window|close", true},
      {"capture", "plugin:window|destroy", true},
      {"capture", "plugin:event|listen", true},
      {"capture", "plugin:dialog|open", false},
      {"capture", "plugin:updater|check", false},
      {"capture", "plugin:window|start_dragging", false},
      {"main", "plugin:dialog|message", true},
      {"main", "plugin:dialog|save", true},
      {"main", "plugin:notification|notify", true},
      {"main", "plugin:shell|open", true},
      {"main", "plugin:shell|execute", true},
      {"main", "plugin:window|start_dragging", true},
      {"main", "plugin:window|destroy", false},
      {"main", "plugin:dialog|ask", false},  // ask and confirm are permissions, not commands
      {"main-1", "plugin:updater|check", true},
      {"main-12", "plugin:process|restart", true},
      {"main-3", "plugin:window|destroy", false},
      {"main", "plugin:window|minimize", false},
      {"main-2", "plugin:window|set_focus", false},
      {"capture", "plugin:window|minimize", false},
      {"main", "plugin:process|exit", false},
      {"capture", "plugin:process|exit", false},
      {"main", "plugin:shell|spawn", false},
      {"main", "plugin:shell|kill", false},
      {"main", "plugin:global-shortcut|register", false},
      {"main", "plugin:engagement|track", false},
      // Labels that only resemble the granted ones get nothing.
      {"main2", "plugin:window|close", false},
      {"capture-1", "plugin:window|close", false},
      {"Main", "plugin:event|emit", false},
      {"", "plugin:event|emit", false},
      {"other", "plugin:event|emit", false},
      // Not plugin keys at all: the program's own commands are not judged here.
      {"main", "vault_list", false},
      {"main", "window|close", false},
      {"main", "plugin:window", false},
      {"main", "plugin:window|close|x", false},
  };
  // Both entry points must agree on every case, and a refusal must carry the exact ACL text for
  // its key.
  for (const Case& c : cases) {
    EXPECT_EQ(plugin_command_allowed(c.label, c.key), c.allowed) << c.label << " " << c.key;
    auto checked = check_plugin_command(c.label, c.key);
    EXPECT_EQ(checked.ok(), c.allowed) << c.label << " " << c.key;
    if (!checked) {
      EXPECT_EQ(checked.message(), std::string("Command ") + c.key + " not allowed by ACL");
    }
  }
}

// One command can be reached through several grants: here three different dialog permissions each
// grant message.
TEST(Capabilities, GrantsCarryTheirPermissionPatternsAndScope) {
  const auto message = matching_grants("main", "plugin:dialog|message");
  ASSERT_EQ(message.size(), 3u);
  std::set<std::string_view> permissions;
  for (const Grant* grant : message) permissions.insert(grant->permission);
  EXPECT_EQ(permissions, (std::set<std::string_view>{"dialog:allow-message", "dialog:allow-ask",
                                                     "dialog:allow-confirm"}));

  const auto close = matching_grants("capture", "plugin:window|close");
  ASSERT_EQ(close.size(), 1u);
  EXPECT_EQ(close[0]->capability, kCaptureWindowCapability);
  EXPECT_TRUE(close[0]->webview_patterns.empty());
  EXPECT_EQ(close[0]->origin, GrantOrigin::app_pages);

  const auto execute = matching_grants("main", "plugin:shell|execute");
  ASSERT_EQ(execute.size(), 1u);
  // Only the shell execute grant carries a scope id. The loop checks that every grant of every
  // other key carries none.
  EXPECT_EQ(execute[0]->scope_id, kShellSidecarScopeId);
  for (const auto& [key, grants] : access_tables().allowed)
    for (const Grant& grant : grants)
      if (key != "plugin:shell|execute") {
        EXPECT_FALSE(grant.scope_id) << key;
      }
}

TEST(Capabilities, TheShellScopeAllowsOnlyTheTwoSidecars) {
  const auto& scope = access_tables().scopes.at(kShellSidecarScopeId);
  ASSERT_EQ(scope.allow.size(), 2u);
  // The serialized objects pin both the fields and the order in which they are stored.
  EXPECT_EQ(boost::json::serialize(scope.allow[0]),
            R"({"args":true,"name":"binaries/pandoc","sidecar":true})");
  EXPECT_EQ(boost::json::serialize(scope.allow[1]),
            R"({"args":true,"name":"binaries/typst","sidecar":true})");
  EXPECT_TRUE(scope.deny.empty());

  const auto grants = matching_grants("main", "plugin:shell|execute");
  EXPECT_TRUE(shell_scope_allows_program(grants, "binaries/pandoc"));
  EXPECT_TRUE(shell_scope_allows_program(grants, "binaries/typst"));
  EXPECT_FALSE(shell_scope_allows_program(grants, "pandoc"));
  EXPECT_FALSE(shell_scope_allows_program(grants, "/bin/sh"));
  // Program names must match exactly: a trailing space is not trimmed and a bare base name does
  // not match.
  EXPECT_FALSE(shell_scope_allows_program(grants, "binaries/pandoc "));
  // A grant without the scope allows no program.
  EXPECT_FALSE(
      shell_scope_allows_program(matching_grants("main", "plugin:shell|open"), "binaries/pandoc"));
}

// Sums the default-set sizes of every manifest whose name starts with "core:", which includes
// core:window. The bare "core" manifest, which has 9, is left out of the sum because its name has
// no colon. The sum must be 92, across 17 manifests in all.
TEST(Capabilities, TheCoreDefaultSetsHoldTheSharedCommandsButClose) {
  std::size_t core_commands = 0;
  std::size_t manifests = 0;
  for (const PermissionManifest& manifest : access_tables().manifests) {
    ++manifests;
    if (manifest.name.starts_with("core:")) core_commands += manifest.default_set.size();
    if (manifest.name == "core") {
      EXPECT_EQ(manifest.default_set.size(), 9u);
    }
    if (manifest.name == "core:window") {
      EXPECT_EQ(manifest.permission_count, 158u);
    }
  }
  EXPECT_EQ(core_commands, 92u);
  EXPECT_EQ(manifests, 17u);
}

// A star matches any run of characters, including an empty one, so main-* matches "main-" but not
// "main". A pattern without a star must equal the whole text.
TEST(Capabilities, GlobPatterns) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},    {"main", "main-1", false},       {"main-*", "main-1", true},
      {"main-*", "main-", true}, {"main-*", "main", false},       {"main-*", "main2", false},
      {"*", "", true},           {"a*b*c", "axxbyyc", true},      {"a*b*c", "axxbyy", false},
      {"*-*", "main-1", true},   {"capture", "capture-1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(glob_matches(c.pattern, c.text), c.matches) << c.pattern << " " << c.text;
}

// Both refusal texts embed the key or plugin name word for word.
TEST(Capabilities, RefusalTexts) {
  EXPECT_EQ(not_allowed_by_acl_text("plugin:dialog|open"),
            "Command plugin:dialog|open not allowed by ACL");
  EXPECT_EQ(plugin_not_found_text("engagement"), "plugin engagement not found");
}

}  // namespace
}  // namespace orvane::config
