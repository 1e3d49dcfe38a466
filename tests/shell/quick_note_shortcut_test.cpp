/*
 * Tests the global quick-note shortcut: the settings text parser, registration at start from
 * config/quick-note-shortcut.json, and the get and set commands. The fixture installs the app
 * windows and the shortcut state, and start() registers whatever the file names, or the default
 * Ctrl+Alt+N when the file is absent or unreadable. The fake shortcut service records grabs and
 * releases under key names with "Key" before the letter, so tests can check order, refusals and
 * rollbacks. Without the installed state, both commands answer that the shortcut is unavailable.
 */
#include "shell/quick_note_shortcut.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/shortcut_settings.hpp"
#include "shell/windows.hpp"
#include "support/call_helpers.hpp"
#include "support/temp_dir.hpp"

namespace orvane {
namespace {

using testing::call;
using testing::text_of;

constexpr const char* kDefault = "Ctrl+Alt+N";

TEST(ShortcutSettings, TheFilesContentNamesTheShortcutOrTheDefault) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  const std::string bom = "\xEF\xBB\xBF";
  // Only a whole-text JSON string or null is taken, with JSON white space around it allowed.
  // Escapes are decoded, the string is not trimmed, an empty string is kept, and null means no
  // shortcut. Anything else falls back to the default: a byte order mark, a comment, a form feed,
  // a second value, another JSON type, invalid UTF-8 or a lone surrogate escape.
  const Case cases[] = {
      {"null", std::nullopt},
      {"null\n", std::nullopt},
      {"\r\n\t null \r\n", std::nullopt},
      {R"("Ctrl+Alt+K")", "Ctrl+Alt+K"},
      {" \"Ctrl+Alt+K\"\n", "Ctrl+Alt+K"},
      {R"("  Ctrl+K ")", "  Ctrl+K "},  // not trimmed
      {R"("Ctrl+Alt+\u004B")", "Ctrl+Alt+K"},
      {R"("")", ""},
      {"", kDefault},
      {"   ", kDefault},
      {"5", kDefault},
      {"true", kDefault},
      {"{}", kDefault},
      {R"(["Ctrl+K"])", kDefault},
      {R"({"shortcut":"Ctrl+K"})", kDefault},
      {R"("unterminated)", kDefault},
      {R"("Ctrl+K" x)", kDefault},
      {R"("Ctrl+K""Ctrl+J")", kDefault},
      {"nul", kDefault},
      {"Null", kDefault},
      {bom + R"("Ctrl+K")", kDefault},
      {bom + "null", kDefault},
      {"\f\"Ctrl+K\"", kDefault},  // form feed is not JSON white space
      {"/*x*/\"Ctrl+K\"", kDefault},
      {"\"Ctrl+\xFF\"", kDefault},  // not UTF-8
      {R"("\ud800")", kDefault},    // a lone surrogate
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(shell::shortcut_from_settings_text(text), expected);
  }
}

// Each test gets its own folder root, so the config file starts absent.
class QuickNoteShortcut : public ::testing::Test {
 protected:
  void SetUp() override {
    app.set_folder_root(folder.path());
    shell::install_app_windows(app);
    shell::install_shortcut_state(app);
  }
  std::string settings() const { return folder.read("config/quick-note-shortcut.json"); }
  bool settings_exist() const { return folder.exists("config/quick-note-shortcut.json"); }
  std::string set(const std::string& args) {
    return text_of(call(app, "set_quick_note_shortcut", args).reply);
  }
  std::string get() { return text_of(call(app, "get_quick_note_shortcut", "{}").reply); }
  // The combinations the fake service holds right now, not the log of changes.
  std::set<std::string> grabbed() { return app.fake_shortcuts().grabbed(); }
  void start() { shell::register_remembered_quick_note_shortcut(app); }

  testing::TempDir folder;
  fake::FakeApp app;
};

// The default is grabbed from memory; start must not create the file.
TEST_F(QuickNoteShortcut, WithoutASettingsFileTheDefaultIsRegisteredAtStart) {
  start();
  EXPECT_EQ(get(), R"("Ctrl+Alt+N")");
  EXPECT_EQ(grabbed(), (std::set<std::string>{"Ctrl+Alt+KeyN"}));
  EXPECT_FALSE(settings_exist()) << "nothing is written at start";
}

TEST_F(QuickNoteShortcut, AtStartTheFileDecides) {
  struct Case {
    const char* content;
    const char* answer;
    std::set<std::string> grabbed;
  };
  // The BOM and object contents fall back to the default, while null leaves nothing. Stored text
  // that cannot be registered, whether empty or with an unknown modifier, leaves no shortcut
  // without any error, and get answers null.
  const Case cases[] = {
      {"null\n", "null", {}},
      {R"("Ctrl+Shift+Q")", R"("Ctrl+Shift+Q")", {"Ctrl+Shift+KeyQ"}},
      {"\xEF\xBB\xBF\"Ctrl+Shift+Q\"", R"("Ctrl+Alt+N")", {"Ctrl+Alt+KeyN"}},
      {"{\"x\":1}", R"("Ctrl+Alt+N")", {"Ctrl+Alt+KeyN"}},
      // Texts that cannot be registered leave no shortcut, silently.
      {R"("")", "null", {}},
      {R"("Hyper+Q")", "null", {}},
  };
  for (const auto& [content, answer, expected_grabs] : cases) {
    SCOPED_TRACE(content);
    // A fresh app per case, so one case's grab does not carry into the next.
    fake::FakeApp fresh;
    fresh.set_folder_root(folder.path());
    shell::install_shortcut_state(fresh);
    folder.write("config/quick-note-shortcut.json", content);
    shell::register_remembered_quick_note_shortcut(fresh);
    EXPECT_EQ(text_of(call(fresh, "get_quick_note_shortcut", "{}").reply), answer);
    EXPECT_EQ(fresh.fake_shortcuts().grabbed(), expected_grabs);
  }
}

TEST_F(QuickNoteShortcut, AnUnreadableFileOrFolderMeansTheDefault) {
  ASSERT_EQ(::mkdir(folder.at("config").c_str(), 0700), 0);
  // A folder in place of the file cannot be read as text, so start falls back to the default. The
  // same holds for an app whose configuration folder cannot be resolved.
  ASSERT_EQ(::mkdir(folder.at("config/quick-note-shortcut.json").c_str(), 0700), 0);
  start();
  EXPECT_EQ(get(), R"("Ctrl+Alt+N")");

  fake::FakeApp no_folders;  // its configuration folder cannot be resolved
  shell::install_shortcut_state(no_folders);
  shell::register_remembered_quick_note_shortcut(no_folders);
  EXPECT_EQ(shell::current_quick_note_shortcut(no_folders).value(), kDefault);
}

TEST_F(QuickNoteShortcut, SetTrimsRegistersAndRemembersTheText) {
  start();
  // Set trims the text before parsing and stores the trimmed form, writing through a .tmp file
  // that is gone afterwards. The log shows the new combination is grabbed before the old one is
  // released, so a failed grab leaves the old one working.
  EXPECT_EQ(set(R"({"shortcut":"  Ctrl+Alt+K\t"})"), "null");
  EXPECT_EQ(get(), R"("Ctrl+Alt+K")");
  EXPECT_EQ(grabbed(), (std::set<std::string>{"Ctrl+Alt+KeyK"}));
  EXPECT_EQ(settings(), R"("Ctrl+Alt+K")");
  EXPECT_FALSE(folder.exists("config/quick-note-shortcut.tmp"));
  // The new combination was grabbed before the old one was released.
  EXPECT_EQ(app.fake_shortcuts().log(),
            (std::vector<std::string>{"grab Ctrl+Alt+KeyN", "grab Ctrl+Alt+KeyK",
                                      "ungrab Ctrl+Alt+KeyN"}));

  // The length bound applies after trimming.
  EXPECT_EQ(set(R"({"shortcut":")" + std::string(100, ' ') + "Ctrl+Alt+J" + std::string(100, ' ') +
                "\"}"),
            "null");
  EXPECT_EQ(settings(), R"("Ctrl+Alt+J")");
}

TEST_F(QuickNoteShortcut, TextsOutsideTheBoundsOrThatDoNotParseChangeNothing) {
  start();
  // Blank after trimming, empty, too long at 81 characters, no key, or an unknown modifier: each
  // gives the same error, and the grab and file stay untouched.
  for (const std::string& shortcut :
       {std::string(" \t\u3000 "), std::string(""), "Ctrl+" + std::string(76, 'X'),
        std::string("Ctrl+Alt"), std::string("Hyper+K")}) {
    SCOPED_TRACE(shortcut);
    EXPECT_EQ(set(boost::json::serialize(boost::json::object{{"shortcut", shortcut}})),
              "error:Invalid shortcut");
  }
  EXPECT_EQ(get(), R"("Ctrl+Alt+N")");
  EXPECT_EQ(grabbed(), (std::set<std::string>{"Ctrl+Alt+KeyN"}));
  EXPECT_FALSE(settings_exist());
  EXPECT_EQ(text_of(call(app, "set_quick_note_shortcut", R"({"shortcut":5})").reply),
            "error:invalid args `shortcut` for command `set_quick_note_shortcut`: invalid type: "
            "integer `5`, expected a string");
}

TEST_F(QuickNoteShortcut, APayloadThatIsNoObjectIsRefusedAndKeepsTheShortcut) {
  start();
  // The payload must be an object. The message names the JSON kind that arrived instead.
  const std::pair<const char*, const char*> cases[] = {
      {"[]", "sequence"},
      {R"("s")", R"(string "s")"},
      {"1", "integer `1`"},
      {"null", "null"},
  };
  for (const auto& [payload, described] : cases) {
    SCOPED_TRACE(payload);
    EXPECT_EQ(set(payload), std::string("error:invalid args `shortcut` for command "
                                        "`set_quick_note_shortcut`: invalid type: ") +
                                described + ", expected a map");
  }
  EXPECT_EQ(get(), R"("Ctrl+Alt+N")");
  EXPECT_EQ(grabbed(), (std::set<std::string>{"Ctrl+Alt+KeyN"}));
  EXPECT_FALSE(settings_exist());
}

TEST_F(QuickNoteShortcut, NullOrNoShortcutReleasesItAndWritesNull) {
  start();
  // An explicit null and a missing key both release the grab and store "null", after which get
  // answers null.
  EXPECT_EQ(set(R"({"shortcut":null})"), "null");
  EXPECT_EQ(get(), "null");
  EXPECT_TRUE(grabbed().empty());
  EXPECT_EQ(settings(), "null");
  ASSERT_EQ(set(R"({"shortcut":"Ctrl+Alt+K"})"), "null");
  EXPECT_EQ(set("{}"), "null");
  EXPECT_EQ(settings(), "null");
  EXPECT_TRUE(grabbed().empty());
}

TEST_F(QuickNoteShortcut, SettingTheRegisteredTextAgainRegistersNothingButRewritesTheFile) {
  start();
  // Re-setting the held text adds no grab to the log beyond the one from start, yet the file is
  // still written.
  ASSERT_EQ(set(R"({"shortcut":"Ctrl+Alt+N"})"), "null");
  EXPECT_EQ(app.fake_shortcuts().log(), (std::vector<std::string>{"grab Ctrl+Alt+KeyN"}));
  EXPECT_EQ(settings(), R"("Ctrl+Alt+N")");
}

TEST_F(QuickNoteShortcut, ATakenCombinationKeepsThePreviousShortcut) {
  start();
  // The fake service refuses this combination, so set fails and the old grab, the current text and
  // the missing file all stay as they were.
  app.fake_shortcuts().refuse("Ctrl+Alt+K");
  EXPECT_EQ(set(R"({"shortcut":"Ctrl+Alt+K"})"), "error:Shortcut is unavailable");
  EXPECT_EQ(get(), R"("Ctrl+Alt+N")");
  EXPECT_EQ(grabbed(), (std::set<std::string>{"Ctrl+Alt+KeyN"}));
  EXPECT_FALSE(settings_exist());
  // Another text for the combination that is registered is refused as well: releasing the
  // old text would drop the grab the new one relies on.
  EXPECT_EQ(set(R"({"shortcut":"alt+ctrl+n"})"), "error:Shortcut is unavailable");
  EXPECT_EQ(grabbed(), (std::set<std::string>{"Ctrl+Alt+KeyN"}));
}

TEST_F(QuickNoteShortcut, AReleaseThatFailsUndoesTheNewGrab) {
  start();
  // When releasing the old combination fails, the new grab is undone and the old text stays
  // current. The function is called directly so its message can be compared.
  app.fake_shortcuts().fail_next_ungrab();
  EXPECT_EQ(shell::replace_quick_note_shortcut(app, "Ctrl+Alt+K").message(),
            "Could not replace shortcut");
  EXPECT_EQ(get(), R"("Ctrl+Alt+N")");
  EXPECT_EQ(grabbed(), (std::set<std::string>{"Ctrl+Alt+KeyN"}));
}

TEST_F(QuickNoteShortcut, AFailedSaveRegistersThePreviousShortcutAgainAndKeepsTheFile) {
  start();
  ASSERT_EQ(set(R"({"shortcut":"Ctrl+Alt+K"})"), "null");
  // The temporary file's name is taken by a folder, so it cannot be written.
  ASSERT_EQ(::mkdir(folder.at("config/quick-note-shortcut.tmp").c_str(), 0700), 0);
  EXPECT_EQ(set(R"({"shortcut":"Ctrl+Alt+J"})"), "error:Could not save shortcut");
  EXPECT_EQ(get(), R"("Ctrl+Alt+K")");
  EXPECT_EQ(grabbed(), (std::set<std::string>{"Ctrl+Alt+KeyK"}));
  EXPECT_EQ(settings(), R"("Ctrl+Alt+K")");
  EXPECT_EQ(set(R"({"shortcut":null})"), "error:Could not save shortcut");
  EXPECT_EQ(grabbed(), (std::set<std::string>{"Ctrl+Alt+KeyK"}));
}

TEST_F(QuickNoteShortcut, AConfigurationFolderThatCannotBeMadeIsAFailedSave) {
  // A file named config blocks creating the folder, so the save fails. start was never called
  // here, so nothing is registered and get answers null.
  folder.write("config", "a file where the folder should be");
  EXPECT_EQ(set(R"({"shortcut":"Ctrl+Alt+K"})"), "error:Could not save shortcut");
  EXPECT_EQ(get(), "null");
  EXPECT_TRUE(grabbed().empty());
}

TEST_F(QuickNoteShortcut, APressOpensOrFocusesTheCaptureWindowAndAReleaseDoesNothing) {
  start();
  // A release event opens nothing. The first press builds the capture window, and the second finds
  // it and builds no other. press returns false for a combination that is not registered.
  ASSERT_TRUE(app.fake_shortcuts().press("Ctrl+Alt+N", ShortcutState::released));
  EXPECT_EQ(app.get_window("capture"), nullptr);
  ASSERT_TRUE(app.fake_shortcuts().press("Ctrl+Alt+N"));
  ASSERT_NE(app.get_window("capture"), nullptr);
  ASSERT_TRUE(app.fake_shortcuts().press("Ctrl+Alt+N"));
  EXPECT_EQ(app.built_windows().size(), 1u);
  // After a change only the new combination opens it.
  ASSERT_EQ(set(R"({"shortcut":"Ctrl+Alt+K"})"), "null");
  EXPECT_FALSE(app.fake_shortcuts().press("Ctrl+Alt+N"));
  EXPECT_TRUE(app.fake_shortcuts().press("Ctrl+Alt+K"));
}

TEST(QuickNoteShortcutState, WithoutItsStateBothCommandsSayTheShortcutIsUnavailable) {
  fake::FakeApp app;
  // This app never had install_shortcut_state, so both commands fail and nothing is grabbed.
  EXPECT_EQ(text_of(call(app, "get_quick_note_shortcut", "{}").reply),
            "error:Shortcut unavailable");
  EXPECT_EQ(text_of(call(app, "set_quick_note_shortcut", R"({"shortcut":"Ctrl+K"})").reply),
            "error:Shortcut unavailable");
  EXPECT_TRUE(app.fake_shortcuts().grabbed().empty());
}

}  // namespace
}  // namespace orvane
