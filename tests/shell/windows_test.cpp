/*
 * Tests the window layer on a fake app: install_app_windows registers it, and window_actions hands
 * it back as an AppWindows that opens main and capture windows directly. A main window takes the
 * label main when that label is free, and otherwise takes main-N from a counter. The single
 * capture window is brought up again rather than rebuilt. The commands open_quick_note,
 * focus_window_now and print_note are called with a calling window's label, and their replies are
 * checked as text, with errors prefixed by "error:". The fake records each window built, its spec
 * and the operations run on it, and can be told to fail any of them.
 */
#include "shell/windows.hpp"

#include <gtest/gtest.h>

#include "config/app_context.hpp"
#include "support/call_helpers.hpp"

namespace orvane {
namespace {

using testing::call;
using testing::text_of;

// Labels of the windows open now, in the app's order, used to see which windows remain after
// closes.
std::vector<std::string> labels_of(fake::FakeApp& app) {
  std::vector<std::string> labels;
  for (const auto& window : app.windows()) labels.push_back(window->label());
  return labels;
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::install_app_windows(app);
    // The static_cast relies on install_app_windows having registered an AppWindows as the window
    // actions, so installing must come before reading it back.
    windows = static_cast<shell::AppWindows*>(shell::window_actions(app));
  }
  // SCOPED_TRACE names the expected label, so a failed ASSERT, which only leaves this helper,
  // still shows which opening broke.
  void open_main(const char* expected_label) {
    SCOPED_TRACE(expected_label);
    ASSERT_TRUE(windows->open_main_window());
    ASSERT_NE(app.fake_window(expected_label), nullptr);
    EXPECT_TRUE(app.fake_window(expected_label)->is_focused());
  }

  fake::FakeApp app;
  shell::AppWindows* windows = nullptr;
};

TEST_F(Windows, FurtherMainWindowsAreNumberedAndANumberIsNeverUsedTwice) {
  open_main("main");
  EXPECT_EQ(windows->main_window_counter(), 0u) << "the first window takes main, not a number";
  open_main("main-1");
  open_main("main-2");
  open_main("main-3");
  // Closing main-2 frees its label, yet the next window is main-4: the number comes from the
  // counter and the freed one is not used again.
  ASSERT_TRUE(app.fake_window("main-2")->close());
  open_main("main-4");
  EXPECT_EQ(labels_of(app), (std::vector<std::string>{"main", "main-1", "main-3", "main-4"}));
}

TEST_F(Windows, WithoutMainTheNextMainWindowIsMainAndTheCounterStaysPut) {
  open_main("main");
  open_main("main-1");
  // With main closed, the next opening takes main again without moving the counter, which stays at
  // 1 from main-1; the opening after that gives main-2.
  ASSERT_TRUE(app.fake_window("main")->close());
  open_main("main");
  EXPECT_EQ(windows->main_window_counter(), 1u);
  open_main("main-2");
}

TEST_F(Windows, MainWindowsHaveTheConfiguredPageAndGeometry) {
  open_main("main");
  open_main("main-1");
  // Every built window is checked against the fixed values and also against main_window_spec's
  // page, so the two cannot drift apart.
  const WindowSpec configured = main_window_spec();
  for (const auto& window_spec : app.built_windows()) {
    SCOPED_TRACE(window_spec.label);
    EXPECT_EQ(window_spec.page, "index.html");
    EXPECT_EQ(window_spec.page, configured.page);
    EXPECT_EQ(window_spec.title, "Orvane");
    EXPECT_EQ(window_spec.inner_size, (LogicalSize{1100, 720}));
    EXPECT_EQ(window_spec.min_inner_size, (LogicalSize{720, 480}));
    EXPECT_TRUE(window_spec.resizable && window_spec.decorations && window_spec.visible &&
                window_spec.focus);
    EXPECT_FALSE(window_spec.always_on_top || window_spec.skip_taskbar || window_spec.centered ||
                 window_spec.maximized || window_spec.fullscreen || window_spec.create_at_start);
    EXPECT_TRUE(window_spec.app_menu);
    EXPECT_EQ(window_spec.title_bar_style, TitleBarStyle::visible);
  }
}

TEST_F(Windows, TheCaptureWindowIsSmallFixedUndecoratedAboveOthersOffTheTaskbarAndCentred) {
  ASSERT_TRUE(windows->open_capture_window());
  ASSERT_EQ(app.built_windows().size(), 1u);
  const WindowSpec window_spec = app.built_windows()[0];
  EXPECT_EQ(window_spec.label, "capture");
  EXPECT_EQ(window_spec.page, "app/capture.html");
  EXPECT_EQ(window_spec.title, "New note");
  EXPECT_EQ(window_spec.inner_size, (LogicalSize{420, 270}));
  EXPECT_EQ(window_spec.min_inner_size, (LogicalSize{360, 230}));
  EXPECT_FALSE(window_spec.resizable);
  EXPECT_FALSE(window_spec.decorations);
  EXPECT_TRUE(window_spec.always_on_top);
  EXPECT_TRUE(window_spec.skip_taskbar);
  EXPECT_TRUE(window_spec.centered);
  EXPECT_FALSE(window_spec.app_menu);
  EXPECT_TRUE(window_spec.visible && window_spec.focus);
  EXPECT_TRUE(app.fake_window("capture")->is_focused());
}

TEST_F(Windows, ACaptureWindowThatExistsIsBroughtUpNotBuiltAgainEvenWhenMinimised) {
  ASSERT_TRUE(windows->open_capture_window());
  auto capture = app.fake_window("capture");
  // The window is minimised and its show step is set to fail, to drive the path where an existing
  // capture window is reused.
  capture->set_minimized(true);
  // Failures of the steps are ignored; the later steps still run.
  capture->fail_operation("show", "cannot show");
  ASSERT_TRUE(windows->open_capture_window());
  EXPECT_EQ(app.built_windows().size(), 1u);
  // The existing window is focused, unminimised, shown and focused again, each step tried despite
  // the failed show, and built_windows stays at one.
  EXPECT_EQ(capture->operations(),
            (std::vector<std::string>{"focus", "unminimize", "show", "focus"}));
  EXPECT_FALSE(capture->is_minimized());
}

TEST_F(Windows, AFailedBuildIsTheOpenersOnlyFailure) {
  app.refuse_window_builds("the display is gone");
  EXPECT_EQ(windows->open_main_window().message(), "the display is gone");
  EXPECT_EQ(windows->open_capture_window().message(), "the display is gone");
  // The command replies with its own fixed text, while the direct openers pass the build error
  // through.
  EXPECT_EQ(text_of(call(app, "open_quick_note", "{}").reply), "error:Could not open quick note");
  EXPECT_TRUE(app.windows().empty());
  // A failed build leaves no window and does not move the counter.
  EXPECT_EQ(windows->main_window_counter(), 0u);
}

TEST_F(Windows, OpenQuickNoteOpensOrFocusesTheOneCaptureWindow) {
  EXPECT_EQ(text_of(call(app, "open_quick_note", "{}").reply), "null");
  // The second call comes from the capture window itself and still leaves a single window.
  EXPECT_EQ(text_of(call(app, "open_quick_note", "{}", "capture").reply), "null");
  EXPECT_EQ(labels_of(app), (std::vector<std::string>{"capture"}));
}

TEST_F(Windows, FocusWindowNowRestoresShowsAndFocusesTheCallerWhateverFails) {
  open_main("main");
  open_main("main-1");
  auto window = app.fake_window("main-1");
  window->set_minimized(true);
  window->fail_operation("unminimize", "no");
  window->fail_operation("show", "no");
  window->fail_operation("focus", "no");
  // Every step fails, yet the reply is null and all four operations are still tried in order.
  EXPECT_EQ(text_of(call(app, "focus_window_now", "{}", "main-1").reply), "null");
  EXPECT_EQ(window->operations(),
            (std::vector<std::string>{"focus", "unminimize", "show", "focus"}));

  auto main = app.fake_window("main");
  main->set_minimized(true);
  EXPECT_EQ(text_of(call(app, "focus_window_now", "{}", "main").reply), "null");
  EXPECT_FALSE(main->is_minimized());
  EXPECT_TRUE(main->is_focused());
}

TEST_F(Windows, PrintActsOnTheCallingWindow) {
  open_main("main");
  EXPECT_EQ(text_of(call(app, "print_note", "{}", "main").reply), "null");
  EXPECT_EQ(app.fake_window("main")->operations().back(), "print");
  app.fake_window("main")->fail_operation("print", "no printing today");
  EXPECT_EQ(text_of(call(app, "print_note", "{}", "main").reply), "error:no printing today");
  // main-9 was never opened, so printing from it answers with kWindowClosedText.
  EXPECT_EQ(text_of(call(app, "print_note", "{}", "main-9").reply),
            std::string("error:") + kWindowClosedText);
}

// Without install_app_windows there is no window layer: focus_window_now reports kNoWindowsText,
// while open_quick_note gives its fixed failure text.
TEST(WindowCommands, WithoutAWindowLayerTheCommandsSaySo) {
  fake::FakeApp app;
  EXPECT_EQ(text_of(call(app, "focus_window_now", "{}").reply),
            std::string("error:") + shell::kNoWindowsText);
  EXPECT_EQ(text_of(call(app, "open_quick_note", "{}").reply), "error:Could not open quick note");
}

}  // namespace
}  // namespace orvane
