/*
 * Tests the commands that pass a note id or file path from one window to another through
 * process-wide string slots. show_capture_note checks the caller and the id, stores the id, and
 * shows and wakes the main window; take_capture_note hands the stored id to main once.
 * open_in_new_window and take_opened_file do the same for a file path, and print_note prints the
 * caller. A fake window layer logs opens, shows, events and prints, so the tests can check their
 * order. The slots outlive each test, so the fixture clears them first.
 */
#include "shell/capture_note.hpp"

#include <gtest/gtest.h>

#include "shell/string_slot.hpp"
#include "support/call_helpers.hpp"
#include "support/fake_windows.hpp"
#include "support/temp_dir.hpp"

namespace orvane {
namespace {

using testing::call;
using testing::error_of;
using testing::text_of;

// The log line for the ready event sent to main with a null payload.
const char* const kReadyLine = "event orvane4:capture-note-ready -> main null";

// The slots live for the whole process; each test starts with them empty.
class CaptureRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::opened_url_slot().clear();
    shell::opened_file_slot().clear();
    shell::pending_capture_note_slot().clear();
  }

  // Each helper calls the command as the given window and returns the reply as text, with errors
  // prefixed "error:".
  std::string show(const std::string& args, const std::string& window = "capture") {
    return text_of(call(app, "show_capture_note", args, window).reply);
  }
  std::string take(const std::string& window = "main") {
    return text_of(call(app, "take_capture_note", "{}", window).reply);
  }

  fake::FakeApp app;
};

TEST_F(CaptureRoad, OnlyTheCaptureWindowMayShowANoteAndItsLabelIsCheckedFirst) {
  auto windows = testing::install_fake_windows(app, {"main", "capture"});
  // The label must be exactly "capture". That check comes before any argument check, so invalid
  // ids and a missing vault get the same refusal, and nothing is stored or logged.
  for (const char* window : {"main", "main-1", "Capture", "capture ", ""}) {
    for (const char* args : {R"({"docId":"a.md"})", R"({"docId":"C:/x"})", R"({"docId":""})",
                             R"({"docId":"a.md","vault":"/no/such/vault"})"}) {
      SCOPED_TRACE(std::string(window) + " " + args);
      EXPECT_EQ(show(args, window), "error:capture window required");
    }
  }
  EXPECT_EQ(take(), "null");
  EXPECT_TRUE(windows->log().empty());
}

TEST_F(CaptureRoad, AnInvalidIdIsRefusedAndNothingHappens) {
  auto windows = testing::install_fake_windows(app, {"capture"});
  // The refused forms are empty, leading space, backslash, drive letter, double slash, a ..
  // segment, a URL, and a JSON-escaped U+0085 character.
  for (const char* id : {"", " a.md", "a\\b.md", "C:/x.md", "//srv/share/x.md", "a/../b.md",
                         "https://x/a.md", "a\\u0085b.md"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(show(std::string(R"({"docId":")") + id + "\"}"), "error:invalid note id");
  }
  // An id of 1025 characters is refused as well.
  EXPECT_EQ(show(R"({"docId":")" + std::string(1025, 'a') + "\"}"), "error:invalid note id");
  EXPECT_EQ(take(), "null");
  EXPECT_TRUE(windows->log().empty()) << "no window may open for a refused id";
}

TEST_F(CaptureRoad, TheNoteGoesToTheWindowMainWhichIsShownBeforeItIsTold) {
  auto windows = testing::install_fake_windows(app, {"main", "main-1", "capture"});
  EXPECT_EQ(show(R"({"docId":"fr:r1/notes/a.md"})"), "null");
  // main is shown first and only then told, so its page is visible when it takes the note.
  EXPECT_EQ(windows->log(), (std::vector<std::string>{"show main", kReadyLine}));
  // The event goes to the windows labelled main and to no one else.
  for (const auto& event : app.events())
    EXPECT_EQ(event.target, std::optional<std::string>("main"));

  // Only main may take the note; other callers get an error and the note stays stored for main.
  EXPECT_EQ(error_of(call(app, "take_capture_note", "{}", "main-1").reply), "main window required");
  EXPECT_EQ(error_of(call(app, "take_capture_note", "{}", "capture").reply),
            "main window required");
  EXPECT_EQ(take(), "\"fr:r1/notes/a.md\"");
  // A take empties the slot.
  EXPECT_EQ(take(), "null");
}

TEST_F(CaptureRoad, WithTheWindowMainClosedANewOneIsOpenedAndToldAlone) {
  auto windows = testing::install_fake_windows(app, {"main-1", "capture"});
  EXPECT_EQ(show(R"({"docId":"a.md"})"), "null");
  // With no window labelled main, a new main is opened even though main-1 exists, then shown, then
  // told.
  EXPECT_EQ(windows->log(), (std::vector<std::string>{"open main", "show main", kReadyLine}));
  EXPECT_EQ(take(), "\"a.md\"");
}

TEST_F(CaptureRoad, AFailedOpeningAnswersItsTextAndDropsTheNote) {
  auto windows = testing::install_fake_windows(app, {"capture"});
  windows->open_failure = "failed to create webview";
  // A failed opening returns its text, sends no event and leaves no note in the slot.
  EXPECT_EQ(show(R"({"docId":"a.md"})"), "error:failed to create webview");
  EXPECT_TRUE(app.events().empty());
  windows->open_failure.reset();
  EXPECT_EQ(take(), "null");
}

TEST_F(CaptureRoad, WithoutAWindowLayerTheNoteIsDroppedToo) {
  // Without an installed window layer, show fails and the note is dropped.
  EXPECT_EQ(show(R"({"docId":"a.md"})"), "error:no windows in this process");
  EXPECT_EQ(take(), "null");
}

TEST_F(CaptureRoad, ASecondNoteBeforeATakeReplacesTheFirst) {
  testing::install_fake_windows(app, {"main", "capture"});
  EXPECT_EQ(show(R"({"docId":"one.md"})"), "null");
  EXPECT_EQ(show(R"({"docId":"two.md"})"), "null");
  EXPECT_EQ(take(), "\"two.md\"");
  EXPECT_EQ(take(), "null");
}

TEST_F(CaptureRoad, WithAVaultTheNoteMustBeReadableThere) {
  testing::install_fake_windows(app, {"main", "capture"});
  testing::TempDir vault;
  vault.write("notes/a.md", "# A");
  vault.write("latin1.md", "caf\xE9");
  // The vault path is serialized as a JSON string, so any backslash or quote in it is escaped.
  const std::string v = boost::json::serialize(boost::json::value(vault.path()));
  EXPECT_EQ(show(R"({"docId":"notes/a.md","vault":)" + v + "}"), "null");
  EXPECT_EQ(take(), "\"notes/a.md\"");
  // "/x.md" passes the id rules but not the path guard; a missing, unreadable or folder
  // path fails the same way.
  for (const char* id : {"/notes/a.md", "notes/missing.md", "latin1.md", "notes"}) {
    SCOPED_TRACE(id);
    // A leading slash, a missing file, a file whose bytes are not valid UTF-8 and a folder all get
    // one error and store nothing.
    EXPECT_EQ(show(std::string(R"({"docId":")") + id + R"(","vault":)" + v + "}"),
              "error:note was not saved in the vault");
    EXPECT_EQ(take(), "null");
  }
}

TEST_F(CaptureRoad, WithoutAVaultAWellFormedIdIsKeptEvenIfNoSuchNoteExists) {
  testing::install_fake_windows(app, {"main", "capture"});
  // Without a vault, or with a null one, no file is checked, so a leading slash passes.
  EXPECT_EQ(show(R"({"docId":"/x.md"})"), "null");
  EXPECT_EQ(take(), "\"/x.md\"");
  EXPECT_EQ(show(R"({"docId":"nowhere.md","vault":null})"), "null");
  EXPECT_EQ(take(), "\"nowhere.md\"");
}

TEST_F(CaptureRoad, ArgumentErrors) {
  testing::install_fake_windows(app, {"main", "capture"});
  // A missing docId and a vault of the wrong type are reported with the key and command, and store
  // nothing.
  EXPECT_EQ(show("{}"),
            "error:invalid args `docId` for command `show_capture_note`: command "
            "show_capture_note missing required key docId");
  EXPECT_EQ(show(R"({"docId":"a.md","vault":7})"),
            "error:invalid args `vault` for command `show_capture_note`: invalid type: integer "
            "`7`, expected a string");
  EXPECT_EQ(take(), "null");
}

TEST(OpenedFile, ThePathIsKeptForTheNextPageAndAMainWindowOpens) {
  shell::opened_file_slot().clear();
  fake::FakeApp app;
  auto windows = testing::install_fake_windows(app, {"main"});
  EXPECT_EQ(text_of(call(app, "open_in_new_window", R"({"path":"/home/u/one.md"})").reply), "null");
  EXPECT_EQ(text_of(call(app, "open_in_new_window", R"({"path":"relative/two.md"})").reply),
            "null");
  // Each call stores its path and opens the next free main-N label.
  EXPECT_EQ(windows->log(), (std::vector<std::string>{"open main-1", "open main-2"}));
  // Any window may take it, once; the later path replaced the earlier one.
  EXPECT_EQ(text_of(call(app, "take_opened_file", "{}", "main-2").reply), "\"relative/two.md\"");
  // Any window may take the path, but only once.
  EXPECT_EQ(text_of(call(app, "take_opened_file", "{}", "main").reply), "null");
}

TEST(OpenedFile, AFailedOpeningAnswersItsTextButKeepsThePath) {
  shell::opened_file_slot().clear();
  fake::FakeApp app;
  auto windows = testing::install_fake_windows(app, {});
  windows->open_failure = "no display";
  EXPECT_EQ(error_of(call(app, "open_in_new_window", R"({"path":"/a.md"})").reply), "no display");
  // Unlike a capture note, the path is kept when the opening fails.
  EXPECT_EQ(text_of(call(app, "take_opened_file", "{}").reply), "\"/a.md\"");
  EXPECT_EQ(error_of(call(app, "open_in_new_window", "{}").reply),
            "invalid args `path` for command `open_in_new_window`: command open_in_new_window "
            "missing required key path");
}

TEST(OpenedUrl, NothingFillsIt) {
  fake::FakeApp app;
  // The URL slot is only read here; a take on it replies null.
  EXPECT_EQ(text_of(call(app, "take_opened_url", "{}").reply), "null");
}

TEST(StringSlot, StoreTakeClear) {
  shell::StringSlot slot;
  EXPECT_EQ(slot.take(), std::nullopt);
  slot.store("a");
  slot.store("b");
  EXPECT_EQ(slot.take(), std::optional<std::string>("b"));
  EXPECT_EQ(slot.take(), std::nullopt);
  slot.store("");
  EXPECT_EQ(slot.take(), std::optional<std::string>(""));  // an empty text is still a value
  slot.store("c");
  // clear drops a stored value, so the next take finds nothing.
  slot.clear();
  EXPECT_EQ(slot.take(), std::nullopt);
}

TEST(PrintNote, PrintsTheCallingWindow) {
  fake::FakeApp app;
  // Without a window layer, print fails; with one, the calling window is printed, and a print
  // failure's text is returned as the error.
  EXPECT_EQ(error_of(call(app, "print_note", "{}", "main-2").reply), "no windows in this process");
  auto windows = testing::install_fake_windows(app, {"main", "main-2"});
  EXPECT_EQ(text_of(call(app, "print_note", "{}", "main-2").reply), "null");
  EXPECT_EQ(windows->log(), (std::vector<std::string>{"print main-2"}));
  windows->print_failure = "printing is not available";
  EXPECT_EQ(error_of(call(app, "print_note", "{}").reply), "printing is not available");
}

}  // namespace
}  // namespace orvane
