// The shell, notification and process plugins: which addresses leave the application, that
// no page starts a program, notifications as the page asks for them, and the restart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/app/plugins/outside_links.hpp"
#include "platform/app/plugins/process_restart.hpp"
#include "platform/in_child.hpp"
#include "support/plugin_harness.hpp"

namespace orvane {
namespace {

using testing::PluginHarness;

// Each case pairs an address with nullptr, meaning checked_outside_url must accept it and give
// back the same text, or with the refusal text it must return. Two refusals are kept apart. A
// scheme other than https, http, mailto or tel gets kOutsideSchemesText. One of those schemes with
// nowhere to go gets kOutsideAddressInvalidText: no "//" and host, an empty mailto, or a control
// character such as a newline or 0x7f.
TEST(OutsideLinks, OnlyTheFourSchemesWithAPlaceToGo) {
  struct Case {
    const char* url;
    const char* error;  // nullptr: opened unchanged
  };
  const Case cases[] = {
      {"https://orvane.app/download", nullptr},
      {"HTTP://Example.org", nullptr},
      {"https://example.org/a b?q=ü", nullptr},
      {"mailto:ada@example.org?subject=Hi", nullptr},
      {"tel:+44 20 7946 0000", nullptr},
      {"file:///etc/passwd", kOutsideSchemesText},
      {"javascript:alert(1)", kOutsideSchemesText},
      {"orvane://localhost/index.html", kOutsideSchemesText},
      {"/etc/passwd", kOutsideSchemesText},
      {"", kOutsideSchemesText},
      {"ftp://example.org", kOutsideSchemesText},
      {"https:example.org", kOutsideAddressInvalidText},
      {"https://", kOutsideAddressInvalidText},
      {"https:///etc", kOutsideAddressInvalidText},
      {"mailto:", kOutsideAddressInvalidText},
      {"https://example.org/\nrm -rf", kOutsideAddressInvalidText},
      {"https://example.org/\x7f", kOutsideAddressInvalidText},
  };
  for (const auto& c : cases) {
    auto checked = checked_outside_url(c.url);
    if (c.error == nullptr) {
      ASSERT_TRUE(checked) << c.url << ": " << checked.message();
      // Accepted addresses are compared byte for byte. The upper-case scheme, the space and the
      // non-ASCII letter in the cases show that nothing is lowercased or percent-encoded.
      EXPECT_EQ(*checked, c.url);
    } else {
      // ASSERT_FALSE ends the test at the first wrongly accepted address, naming it, before its
      // message is compared.
      ASSERT_FALSE(checked) << c.url;
      EXPECT_EQ(checked.message(), c.error) << c.url;
    }
  }
}

TEST(ShellPlugin, OpenHandsACheckedAddressToTheSystemsHandler) {
  // The list names the harness's windows. The third argument of call picks the calling window;
  // without it the call comes from "main", as the opener's record "main tel:123" shows.
  PluginHarness h({"main", "main-2", "capture"});
  auto& opener = *h.services().opener;
  EXPECT_EQ(h.call("plugin:shell|open", R"({"path":"https://orvane.app/download"})", "main-2"),
            "null");
  EXPECT_EQ(h.call("plugin:shell|open", R"({"path":"file:///etc/passwd"})"),
            std::string("error:") + kOutsideSchemesText);
  EXPECT_EQ(h.call("plugin:shell|open", R"({"path":"https://orvane.app"})", "capture"),
            "error:Command plugin:shell|open not allowed by ACL");
  EXPECT_EQ(h.call("plugin:shell|open", "{}"),
            "error:invalid args `path` for command `open`: command open missing required key path");
  // From here the opener fails, and the plugin puts "could not open the address: " before the
  // handler's text.
  opener.fail_with_text("no application is registered for the scheme");
  EXPECT_EQ(h.call("plugin:shell|open", R"({"path":"tel:123"})"),
            "error:could not open the address: no application is registered for the scheme");
  // The opener records "window address" for each call that reached it. The failed tel call is
  // there, but the refused file scheme, the capture window and the missing path never got past the
  // plugin.
  EXPECT_EQ(opener.opened(),
            (std::vector<std::string>{"main-2 https://orvane.app/download", "main tel:123"}));
}

TEST(ShellPlugin, ExecuteIsRefusedEvenForTheGrantedSidecars) {
  PluginHarness h;
  // Execute is refused by the plugin itself with kShellExecuteRefusedText, even for program paths
  // under binaries/ and a system shell. Spawn below is stopped earlier, by the ACL, which gives
  // the other error text.
  for (const char* program : {"binaries/pandoc", "binaries/typst", "/bin/sh"}) {
    EXPECT_EQ(h.call("plugin:shell|execute",
                     std::string(R"({"program":")") + program + R"(","args":["--version"]})"),
              std::string("error:") + kShellExecuteRefusedText)
        << program;
  }
  EXPECT_EQ(h.call("plugin:shell|spawn", R"({"program":"binaries/pandoc"})"),
            "error:Command plugin:shell|spawn not allowed by ACL");
}

TEST(NotificationPlugin, NotifiesAndReportsThePermissionAsGranted) {
  PluginHarness h({"main", "capture"});
  // Notifications are recorded as {title, body}. A missing body becomes empty, as the entry
  // {"Note", ""} shows, while a missing title is an argument error.
  EXPECT_EQ(h.call("plugin:notification|notify", R"({"options":{"title":"Plan","body":"Done"}})"),
            "null");
  EXPECT_EQ(h.call("plugin:notification|notify", R"({"options":{"title":"Note"}})"), "null");
  EXPECT_EQ(h.call("plugin:notification|notify", R"({"options":{"body":"Done"}})"),
            "error:invalid args `title` for command `notify`: command notify missing required key "
            "title");
  EXPECT_EQ(h.call("plugin:notification|notify", R"({"options":{"title":"x"}})", "capture"),
            "error:Command plugin:notification|notify not allowed by ACL");
  // Only the two accepted calls appear, so neither the argument error nor the ACL refusal reached
  // the notification service.
  EXPECT_EQ(h.services().notifications->shown(),
            (std::vector<DesktopNotification>{{"Plan", "Done"}, {"Note", ""}}));
  // The three permission queries answer at once: true, then the JSON string "granted" twice.
  EXPECT_EQ(h.call("plugin:notification|is_permission_granted", "{}"), "true");
  EXPECT_EQ(h.call("plugin:notification|request_permission", "{}"), R"("granted")");
  EXPECT_EQ(h.call("plugin:notification|permission_state", "{}"), R"("granted")");
  // Granted, but no page uses it.
  EXPECT_EQ(h.call("plugin:notification|create_channel", R"({"id":"processing"})"),
            "error:not supported on this platform");
}

TEST(ProcessPlugin, RestartGoesThroughTheBackendsRestarterAndExitIsRefused) {
  PluginHarness h({"main", "main-3", "capture"});
  // Restart is granted to "main-3" and refused to "capture"; exit is refused even from the default
  // window.
  auto& restarter = *h.services().restarter;
  EXPECT_EQ(h.call("plugin:process|restart", "{}", "main-3"), "null");
  EXPECT_EQ(h.call("plugin:process|restart", "{}", "capture"),
            "error:Command plugin:process|restart not allowed by ACL");
  EXPECT_EQ(h.call("plugin:process|exit", R"({"code":0})"),
            "error:Command plugin:process|exit not allowed by ACL");
  // After this the restarter fails, and the plugin puts "restart failed: " before its text.
  restarter.fail_with_text("Permission denied (os error 13)");
  EXPECT_EQ(h.call("plugin:process|restart", "{}"),
            "error:restart failed: Permission denied (os error 13)");
  // Two restarts reached the restarter: the one from main-3 and the failing one. The ACL refusals
  // never got there.
  EXPECT_EQ(restarter.restarts(), 2);
}

// In children, since a restart touches the whole process: the program replaces the process,
// and only the standard descriptors survive.
TEST(ReplaceProcess, RunsTheProgramInPlaceWithOnlyTheStandardDescriptors) {
  // If replace_process works, the lambda never returns and the shell's exit status becomes the
  // child's. If it returns, status 1 and the report say why, and the final EXPECT prints the
  // report.
  const auto child = testing::in_child([](std::string& report) {
    const int kept_open = ::open("/dev/null", O_RDONLY);  // no close-on-exec of its own
    // The shell looks in its own /proc/$$/fd and checks three things: the number kept_open got
    // (say 3) is closed, descriptor 2 is open, and $0 is the first argument "renamed". Only if all
    // hold does it exit 7; otherwise the failed test leaves status 1.
    const std::string check = "[ ! -e /proc/$$/fd/" + std::to_string(kept_open) +
                              " ] && [ -e /proc/$$/fd/2 ] && [ \"$0\" = renamed ] && exit 7";
    auto replaced = replace_process("/bin/sh", {"renamed", "-c", check});
    report = replaced ? "returned" : replaced.message();
    return 1;
  });
  ASSERT_TRUE(child.ran);
  EXPECT_EQ(child.status, 7) << child.report;
}

TEST(ReplaceProcess, AMissingProgramFailsWithTheSystemText) {
  const auto child = testing::in_child([](std::string& report) {
    // Only the report is checked here, not the status. It must carry the "restart failed: "
    // prefix, then the system's ENOENT text with "(os error 2)".
    auto replaced = replace_process("/nonexistent/orvane", {"orvane"});
    report = replaced ? "returned" : replaced.message();
    return 0;
  });
  ASSERT_TRUE(child.ran);
  EXPECT_EQ(child.report, "restart failed: No such file or directory (os error 2)");
}

TEST(StartupExecutable, IsTheRunningProgramsFile) {
  const auto& path = startup_executable_path();
  ASSERT_TRUE(path) << path.message();
  char buffer[4096] = {};
  // readlink writes no terminating NUL, so its returned length builds the string. Reading at most
  // size minus one bytes keeps the buffer's last byte zero.
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  ASSERT_GT(length, 0);
  EXPECT_EQ(*path, std::string(buffer, static_cast<std::size_t>(length)));
  // The recorded arguments hold at least the program's own name.
  EXPECT_FALSE(process_arguments().empty());
}

}  // namespace
}  // namespace orvane
