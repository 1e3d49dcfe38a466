// Where the developer tool puts the application's folders.
#include <gtest/gtest.h>

#include "platform/os/process.hpp"
#include "support/temp_dir.hpp"

namespace orvane {
namespace {

// Runs the developer tool's vault_export_zip on a vault folder with the given environment changes
// and returns its output. A launch failure is recorded as a test failure, and an empty output is
// returned so the test carries on.
os::ProcessOutput invoke_export(const std::string& vault, std::vector<os::EnvChange> environment) {
  os::ProcessSpec launch;
  launch.program = ORVANE_INVOKE_PATH;
  launch.arguments = {"vault_export_zip", R"({"vault":")" + vault + R"("})"};
  launch.environment = std::move(environment);
  auto run = os::run_process(launch);
  if (!run) ADD_FAILURE() << run.message();
  return run ? *run : os::ProcessOutput{};
}

TEST(OrvaneInvokeFolders, AFolderRootFromTheEnvironment) {
  testing::TempDir dir;
  dir.write("Vault/a.md", "x");
  // With ORVANE_FOLDER_ROOT set, the zip goes into its cache subfolder and is named after the
  // vault folder plus " notes.zip"; the tool prints the path as a JSON string.
  auto run = invoke_export(dir.at("Vault"), {{"ORVANE_FOLDER_ROOT", dir.at("root")}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "\"" + dir.at("root/cache/Vault notes.zip") + "\"\n");
  EXPECT_TRUE(dir.exists("root/cache/Vault notes.zip"));
}

TEST(OrvaneInvokeFolders, OtherwiseTheApplicationsOwnFolders) {
  testing::TempDir dir;
  dir.write("Vault/a.md", "x");
  // Without a folder root, the cache folder comes from XDG_CACHE_HOME, with a folder for the
  // application's id below it.
  auto run = invoke_export(dir.at("Vault"), {{"ORVANE_FOLDER_ROOT", std::nullopt},
                                             {"XDG_CACHE_HOME", dir.at("xdg-cache")}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "\"" + dir.at("xdg-cache/com.orvane.app/Vault notes.zip") + "\"\n");

  // With XDG_CACHE_HOME also absent, the tool falls back to .cache under HOME, using the same id
  // folder.
  run = invoke_export(dir.at("Vault"), {{"ORVANE_FOLDER_ROOT", std::nullopt},
                                        {"XDG_CACHE_HOME", std::nullopt},
                                        {"HOME", dir.at("home")}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "\"" + dir.at("home/.cache/com.orvane.app/Vault notes.zip") + "\"\n");
}

TEST(OrvaneInvokeFolders, TheQuickNoteShortcutIsRememberedInTheConfigurationFolder) {
  testing::TempDir dir;
  // Every run shares one folder root, so a later run sees what an earlier run saved.
  auto invoke = [&](std::vector<std::string> arguments) {
    os::ProcessSpec launch;
    launch.program = ORVANE_INVOKE_PATH;
    launch.arguments = std::move(arguments);
    launch.environment = {{"ORVANE_FOLDER_ROOT", dir.at("root")}};
    auto run = os::run_process(launch);
    if (!run) ADD_FAILURE() << run.message();
    return run ? *run : os::ProcessOutput{};
  };
  // Before anything is saved, the tool answers the default shortcut.
  EXPECT_EQ(invoke({"get_quick_note_shortcut", "{}"}).out, "\"Ctrl+Alt+N\"\n");
  // Surrounding spaces are trimmed before the shortcut is stored as a JSON string in the
  // configuration folder.
  auto set = invoke({"set_quick_note_shortcut", R"({"shortcut":" Ctrl+Shift+K "})"});
  EXPECT_EQ(set.exit_code, 0) << set.err;
  EXPECT_EQ(dir.read("root/config/quick-note-shortcut.json"), R"("Ctrl+Shift+K")");
  EXPECT_EQ(invoke({"get_quick_note_shortcut", "{}"}).out, "\"Ctrl+Shift+K\"\n");
}

}  // namespace
}  // namespace orvane
