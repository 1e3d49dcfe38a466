// The dialog plugin: what a page's arguments ask for, what it receives for each way a dialog
// ends, and that the answer goes back only to the window that asked.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "platform/app/plugins/dialogs.hpp"
#include "support/plugin_harness.hpp"

namespace orvane {
namespace {

using testing::PluginHarness;

// Builds the Call that the request parsers read: the command name and the parsed JSON arguments.
// boost::json::parse throws on malformed text, so every test string must be valid JSON.
Call call_with(const std::string& name, const std::string& json) {
  Call call;
  call.name = name;
  call.payload = boost::json::parse(json);
  return call;
}

// Buttons as "label=answer" from left to right, "*" marking the default, then the close answer.
std::string shape(const MessageDialogRequest& request) {
  // For "OkCancel" this gives "_Cancel=Cancel _OK=Ok* close=Cancel". The space after each button
  // stays in front of "close=".
  std::string text;
  for (const auto& button : request.buttons) {
    text += button.label + "=" + button.answer + (button.affirmative ? "* " : " ");
  }
  return text + "close=" + request.close_answer;
}

TEST(MessageRequest, ButtonsAndTheAnswerOnClose) {
  struct Case {
    const char* args;
    const char* shape;
  };
  // The negative button comes first and the affirmative one last, and the close answer is the
  // negative button's answer. A missing buttons field means a lone Ok. With custom labels, the
  // first label is the affirmative one and is placed last. Its underscore is doubled in the label,
  // while the answer keeps the text as given.
  const Case cases[] = {
      {R"({"message":"m"})", "_OK=Ok* close=Ok"},
      {R"({"message":"m","buttons":"Ok"})", "_OK=Ok* close=Ok"},
      {R"({"message":"m","buttons":"OkCancel"})", "_Cancel=Cancel _OK=Ok* close=Cancel"},
      {R"({"message":"m","buttons":"YesNo"})", "_No=No _Yes=Yes* close=No"},
      // Custom labels are shown as written: an underscore is no mnemonic.
      {R"({"message":"m","buttons":{"OkCancelCustom":["Move_to Trash","Keep"]}})",
       "Keep=Keep Move__to Trash=Move_to Trash* close=Keep"},
  };
  for (const auto& c : cases) {
    auto request = message_request(call_with("message", c.args));
    ASSERT_TRUE(request) << c.args << ": " << request.message();
    EXPECT_EQ(shape(*request), c.shape) << c.args;
  }
}

TEST(MessageRequest, TextTitleAndKind) {
  auto request = message_request(
      call_with("message", R"({"message":"Delete it?","title":"Orvane","kind":"warning"})"));
  ASSERT_TRUE(request) << request.message();
  EXPECT_EQ(request->message, "Delete it?");
  EXPECT_EQ(request->title, "Orvane");
  EXPECT_EQ(request->kind, MessageKind::warning);
  // A null title counts as absent: the title is empty and the kind falls back to info.
  auto plain = message_request(call_with("message", R"({"message":"x","title":null})"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->title, "");
  EXPECT_EQ(plain->kind, MessageKind::info);
}

TEST(MessageRequest, BadArgumentsAreRefusedWithTheArgumentError) {
  // Each error reads "invalid args `key` for command `message`: reason" and names the offending
  // key. Every bad buttons value shares kMessageButtonsReason: an unknown preset, a custom pair
  // with one label, an empty label or two equal labels, and the OkCustom form.
  const std::string buttons =
      std::string("invalid args `buttons` for command `message`: ") + kMessageButtonsReason;
  struct Case {
    const char* args;
    std::string error;
  };
  const Case cases[] = {
      {"{}",
       "invalid args `message` for command `message`: command message missing required key "
       "message"},
      {R"({"message":7})",
       "invalid args `message` for command `message`: invalid type: integer `7`, expected a "
       "string"},
      {R"({"message":"m","kind":"loud"})",
       std::string("invalid args `kind` for command `message`: ") + kMessageKindReason},
      {R"({"message":"m","buttons":"YesNoCancel"})", buttons},
      {R"({"message":"m","buttons":{"OkCancelCustom":["Go"]}})", buttons},
      {R"({"message":"m","buttons":{"OkCancelCustom":["Go",""]}})", buttons},
      // Equal labels would let closing the dialog read as the affirmative answer.
      {R"({"message":"m","buttons":{"OkCancelCustom":["Go","Go"]}})", buttons},
      {R"({"message":"m","buttons":{"OkCustom":"Go"}})", buttons},
  };
  for (const auto& c : cases) {
    auto request = message_request(call_with("message", c.args));
    ASSERT_FALSE(request) << c.args;
    EXPECT_EQ(request.message(), c.error) << c.args;
  }
}

TEST(FileDialogRequests, OptionsOfOpenAndSave) {
  // directory true selects open_folder. Without a directory key the mode is open_file. Absent
  // options give a request equal to a default-constructed FileDialogRequest.
  auto folder = open_request(call_with(
      "open",
      R"({"options":{"directory":true,"multiple":false,"title":"Choose your Orvane vault folder"}})"));
  ASSERT_TRUE(folder) << folder.message();
  EXPECT_EQ(folder->mode, FileDialogMode::open_folder);
  EXPECT_FALSE(folder->multiple);
  EXPECT_EQ(folder->title, "Choose your Orvane vault folder");

  auto files =
      open_request(call_with("open", R"({"options":{"multiple":true,"defaultPath":"/home/ada"}})"));
  ASSERT_TRUE(files) << files.message();
  EXPECT_EQ(files->mode, FileDialogMode::open_file);
  EXPECT_TRUE(files->multiple);
  EXPECT_EQ(files->default_path, std::optional<std::string>("/home/ada"));

  auto bare = open_request(call_with("open", "{}"));
  ASSERT_TRUE(bare) << bare.message();
  EXPECT_EQ(*bare, FileDialogRequest{});

  auto save = save_request(call_with(
      "save",
      R"({"options":{"title":"Save As","defaultPath":"/notes/Plan.docx","filters":[{"name":"Word document","extensions":["docx", ".DOC"]}]}})"));
  ASSERT_TRUE(save) << save.message();
  EXPECT_EQ(save->mode, FileDialogMode::save);
  EXPECT_EQ(save->title, "Save As");
  EXPECT_EQ(save->default_path, std::optional<std::string>("/notes/Plan.docx"));
  // A filter extension loses its leading dot but keeps its case: ".DOC" becomes "DOC".
  EXPECT_EQ(save->filters, (std::vector<FileFilter>{{"Word document", {"docx", "DOC"}}}));
}

TEST(FileDialogRequests, BadOptionsAreRefused) {
  // The error names the innermost bad key, such as `directory`, and names `options` only when
  // options itself is wrong. Filters that are not an array, hold an empty extension or lack a name
  // all share kFiltersReason.
  const std::string filters =
      std::string("invalid args `filters` for command `save`: ") + kFiltersReason;
  struct Case {
    const char* name;
    const char* args;
    std::string error;
  };
  const Case cases[] = {
      {"open", R"({"options":"folder"})",
       "invalid args `options` for command `open`: invalid type: string \"folder\", expected a "
       "map"},
      {"open", R"({"options":{"directory":"yes"}})",
       "invalid args `directory` for command `open`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"save", R"({"options":{"filters":{"name":"x"}}})", filters},
      {"save", R"({"options":{"filters":[{"name":"x","extensions":[""]}]}})", filters},
      {"save", R"({"options":{"filters":[{"extensions":["md"]}]}})", filters},
  };
  for (const auto& c : cases) {
    auto call = call_with(c.name, c.args);
    // One table covers both commands; the case's name picks the parser.
    auto request = std::string(c.name) == "open" ? open_request(call) : save_request(call);
    ASSERT_FALSE(request) << c.args;
    EXPECT_EQ(request.message(), c.error) << c.args;
  }
}

TEST(FileDialogAnswer, NullAPathOrAListAsThePageAsked) {
  FileDialogRequest single;
  FileDialogRequest multiple;
  multiple.multiple = true;
  FileDialogRequest save;
  save.mode = FileDialogMode::save;
  save.multiple = true;  // means nothing for a save dialog
  // Serializes the JSON answer, or gives "error:" and the message, so each expectation below is a
  // single string.
  auto text = [](const FileDialogRequest& request, const std::vector<std::string>& paths) {
    auto answer = file_dialog_answer(request, paths);
    return answer ? boost::json::serialize(*answer) : "error:" + answer.message();
  };
  // No paths means the dialog was cancelled: null for any request. A single-path dialog answers a
  // string. A multiple one answers an array, even for one path. A save dialog answers a string
  // although multiple is set. A path that is not valid UTF-8, like the 0xff byte here, cannot go
  // into a JSON string and is refused.
  EXPECT_EQ(text(single, {}), "null");
  EXPECT_EQ(text(single, {"/a/b.md"}), R"("/a/b.md")");
  EXPECT_EQ(text(multiple, {}), "null");
  EXPECT_EQ(text(multiple, {"/a/b.md"}), R"(["/a/b.md"])");
  EXPECT_EQ(text(multiple, {"/a", "/b"}), R"(["/a","/b"])");
  EXPECT_EQ(text(save, {"/a/x.pdf"}), R"("/a/x.pdf")");
  EXPECT_EQ(text(single, {"/a/\xff.md"}), std::string("error:") + kChosenPathNotUtf8Text);
}

TEST(ScriptDialogs, AlertHasOneButtonAndConfirmIsAYesNoQuestion) {
  // alert_request and confirm_request take the title first, then the text.
  EXPECT_EQ(shape(alert_request("Orvane", "Saved")), "_OK=Ok* close=Ok");
  const auto question = confirm_request("Orvane", "Discard?");
  EXPECT_EQ(shape(question), "_No=No _Yes=Yes* close=No");
  EXPECT_EQ(question.kind, MessageKind::question);
  // The last button is the affirmative one, so confirmed accepts its answer and rejects the close
  // answer, which is the No button's.
  EXPECT_TRUE(confirmed(question.buttons.back().answer));
  EXPECT_FALSE(confirmed(question.close_answer));
}

TEST(DialogPlugin, AnswersThePressedButtonOrTheCloseAnswerToTheCallingWindow) {
  PluginHarness h({"main", "main-1"});
  auto& dialogs = *h.services().dialogs;
  const std::string ask = R"({"message":"Disconnect the folder?","buttons":"YesNo"})";
  // press sets the answer for one dialog only. The next message, with nothing pressed, ends as
  // closed.
  dialogs.press("Yes");
  EXPECT_EQ(h.call("plugin:dialog|message", ask, "main-1"), R"("Yes")");
  EXPECT_EQ(h.call("plugin:dialog|message", ask), R"("No")");  // closed
  dialogs.press("Keep editing");
  EXPECT_EQ(h.call("plugin:dialog|message",
                   R"({"message":"Leave?","buttons":{"OkCancelCustom":["Leave","Keep editing"]}})"),
            R"("Keep editing")");
  // Every shown dialog is recorded with the window that asked, and the default caller is "main".
  // The first request's message shows the arguments reached the dialog unchanged.
  const auto shown = dialogs.messages();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].parent, "main-1");
  EXPECT_EQ(shown[1].parent, "main");
  EXPECT_EQ(shown[0].request.message, "Disconnect the folder?");
}

TEST(DialogPlugin, FileDialogsAnswerTheChosenPaths) {
  PluginHarness h;
  auto& dialogs = *h.services().dialogs;
  // choose also lasts for one dialog. The second open, with nothing chosen, answers null, as a
  // cancelled dialog does.
  dialogs.choose(std::vector<std::string>{"/home/ada/notes"});
  EXPECT_EQ(h.call("plugin:dialog|open", R"({"options":{"directory":true,"multiple":false}})"),
            R"("/home/ada/notes")");
  EXPECT_EQ(h.call("plugin:dialog|open", R"({"options":{"multiple":true}})"), "null");
  dialogs.choose(std::vector<std::string>{"/home/ada/Plan.pdf"});
  EXPECT_EQ(h.call("plugin:dialog|save", R"({"options":{"defaultPath":"Plan.pdf"}})"),
            R"("/home/ada/Plan.pdf")");
  // The failing dialog service's text reaches the page after "error:", with no prefix from the
  // plugin.
  dialogs.choose(fail("the portal went away"));
  EXPECT_EQ(h.call("plugin:dialog|save", "{}"), "error:the portal went away");
  // Four file dialogs were recorded, the failed one included. The first was a folder picker
  // because directory was true.
  ASSERT_EQ(dialogs.file_dialogs().size(), 4u);
  EXPECT_EQ(dialogs.file_dialogs()[0].request.mode, FileDialogMode::open_folder);
}

TEST(DialogPlugin, RefusedOrUnsupportedCallsShowNothing) {
  PluginHarness h({"main", "capture"});
  // The ask and confirm grants stand for message; the commands of those names are not granted.
  EXPECT_EQ(h.call("plugin:dialog|ask", R"({"message":"m"})"),
            "error:Command plugin:dialog|ask not allowed by ACL");
  EXPECT_EQ(h.call("plugin:dialog|message", R"({"message":"m"})", "capture"),
            "error:Command plugin:dialog|message not allowed by ACL");
  // A missing message key is caught before any dialog opens; the empty record below confirms that
  // no dialog opened for any of the three calls.
  EXPECT_EQ(h.call("plugin:dialog|message", R"({"kind":"info"})"),
            "error:invalid args `message` for command `message`: command message missing "
            "required key message");
  EXPECT_TRUE(h.services().dialogs->messages().empty());
}

}  // namespace
}  // namespace orvane
