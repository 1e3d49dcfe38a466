// write_clipboard_text through the dispatcher, on the fake backend's recording clipboard.
#include "shell/clipboard_text.hpp"

#include <gtest/gtest.h>

#include "platform/fake/fake_services.hpp"
#include "support/call_helpers.hpp"

namespace orvane {
namespace {

using testing::call;
using testing::text_of;

// Runs write_clipboard_text as the given window and turns the reply into text: "null" on success,
// "error:<message>" otherwise.
std::string write(fake::FakeApp& app, const std::string& args, const std::string& window) {
  return text_of(call(app, "write_clipboard_text", args, window).reply);
}

TEST(ClipboardText, MainWindowsPutTheTextOnTheClipboardOthersAreRefused) {
  struct Case {
    const char* window;
    const char* answer;
  };
  // Only "main" and "main-" followed by digits are accepted. A different case, a suffix without a
  // dash, another label or an empty label is refused before anything reaches the clipboard.
  const Case cases[] = {
      {"main", "null"},
      {"main-1", "null"},
      {"main-12", "null"},
      {"capture", "error:main windows only"},
      {"Main", "error:main windows only"},
      {"mainx", "error:main windows only"},
      {"", "error:main windows only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    // Each case gets a fresh app and fresh fake services, so the writes recorded in one case never
    // carry into the next.
    fake::FakeApp app;
    auto services = fake::install_fake_services(app);
    EXPECT_EQ(write(app, R"({"text":"support@orvane.example"})", c.window), c.answer);
    // An accepted window must produce exactly one recorded write of the text. A refused one must
    // leave the recording empty.
    const std::vector<std::string> expected =
        std::string(c.answer) == "null" ? std::vector<std::string>{"support@orvane.example"}
                                        : std::vector<std::string>{};
    EXPECT_EQ(services.clipboard->written(), expected);
  }
}

TEST(ClipboardText, ARefusedWriteIsTheCallersFailure) {
  fake::FakeApp app;
  auto services = fake::install_fake_services(app);
  // refuse(true) makes the fake clipboard reject writes, and the command reports that as an error.
  // After refuse(false), text with a non-ASCII letter and a line break is recorded byte for byte,
  // and only that write appears.
  services.clipboard->refuse(true);
  EXPECT_EQ(write(app, R"({"text":"a"})", "main"), "error:the clipboard did not take the text");
  services.clipboard->refuse(false);
  EXPECT_EQ(write(app, R"({"text":"é\n b"})", "main"), "null");
  EXPECT_EQ(services.clipboard->written(), std::vector<std::string>{"é\n b"});
}

TEST(ClipboardText, ArgumentsComeFirstAndWithoutAClipboardItIsNotSupported) {
  fake::FakeApp app;
  // No fake services are installed, so there is no clipboard. Arguments are checked first: a
  // missing key is reported even for the non-main "capture" window, and only valid arguments from
  // main reach "not supported".
  EXPECT_EQ(write(app, "{}", "capture"),
            "error:invalid args `text` for command `write_clipboard_text`: command "
            "write_clipboard_text missing required key text");
  // rfind at position 0 checks only the prefix, because the rest of the message describes the
  // wrong type.
  EXPECT_EQ(write(app, R"({"text":5})", "main").rfind("error:invalid args `text`", 0), 0u);
  EXPECT_EQ(write(app, R"({"text":"a"})", "main"), "error:not supported on this platform");
}

}  // namespace
}  // namespace orvane
