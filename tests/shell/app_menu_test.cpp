/*
 * Tests the application and tray menus built by the shell, how their click ids are handled, and
 * the set-up step that installs state, menu, tray and quick-note shortcut on an app. Helpers
 * flatten the menu tree into node pointers, gather the item ids, and print each sent event as one
 * comparable line. The MenuEvents fixture installs the window layer and builds a main window
 * before each test, so built-window counts there start at one. Set-up tests use a fake app whose
 * menu, tray or shortcut grab can be made to fail, to check what set-up leaves behind.
 */
#include "shell/app_menu.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>
#include <set>

#include "lib/setup_app.hpp"
#include "platform/fake/fake_app.hpp"
#include "shell/quick_note_shortcut.hpp"
#include "shell/windows.hpp"
#include "watcher/watcher_registry.hpp"

namespace orvane {
namespace {

// Pre-order depth-first walk: each node is listed before its children, so the result follows menu
// order. The pointers point into nodes, which must outlive out.
void collect(const std::vector<MenuNode>& nodes, std::vector<const MenuNode*>& out) {
  for (const auto& node : nodes) {
    out.push_back(&node);
    collect(node.children, out);
  }
}

// The returned pointers point into menu, so the caller must keep that Menu alive while using them.
std::vector<const MenuNode*> all_nodes(const Menu& menu) {
  std::vector<const MenuNode*> out;
  collect(menu.nodes, out);
  return out;
}

// Only plain items count; submenus, separators and standard entries are skipped.
std::vector<std::string> item_ids(const Menu& menu) {
  std::vector<std::string> ids;
  for (const MenuNode* node : all_nodes(menu)) {
    if (node->kind == MenuNode::Kind::item) ids.push_back(node->id);
  }
  return ids;
}

// A build failure is reported as a test failure, and an empty Menu is returned so the calling test
// can go on.
Menu application_menu() {
  auto menu = shell::build_application_menu("Orvane");
  if (!menu) ADD_FAILURE() << menu.message();
  return menu ? *menu : Menu{};
}

// "event -> target payload" for each event sent.
std::vector<std::string> sent(const fake::FakeApp& app) {
  std::vector<std::string> lines;
  for (const auto& event : app.events()) {
    lines.push_back(event.event + " -> " + event.target.value_or("*") + " " +
                    boost::json::serialize(event.payload));
  }
  return lines;
}

// A 1x1 opaque red RGBA image, enough for a tray to be built and compared by value.
RgbaImage tiny_icon() { return RgbaImage{1, 1, {255, 0, 0, 255}}; }

TEST(AppMenu, HasTheSevenSubmenusWithSaveAsInsideFile) {
  const Menu menu = application_menu();
  std::vector<std::string> labels;
  for (const auto& node : menu.nodes) {
    EXPECT_EQ(node.kind, MenuNode::Kind::submenu);
    labels.push_back(node.label);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Orvane", "File", "Edit", "Format", "View", "Window",
                                              "Help"}));
  // Save As is the ninth child (index 8) of the File submenu. Its first entry, save-as:md, carries
  // Ctrl+Shift+S.
  const MenuNode& save_as = menu.nodes[1].children.at(8);
  EXPECT_EQ(save_as.kind, MenuNode::Kind::submenu);
  EXPECT_EQ(save_as.label, "Save As");
  ASSERT_EQ(save_as.children.size(), 6u);
  EXPECT_EQ(save_as.children[0].id, "save-as:md");
  EXPECT_EQ(save_as.children[0].accelerator, parse_accelerator("Ctrl+Shift+S").value());
  // The first submenu takes the app name passed to the builder.
  EXPECT_EQ(shell::build_application_menu("Other")->nodes[0].label, "Other");
}

TEST(AppMenu, EveryForwardedIdIsAnItemAndEveryItemIsHandled) {
  const std::vector<std::string> ids = item_ids(application_menu());
  const std::set<std::string> in_menu(ids.begin(), ids.end());
  // The set is as large as the list only when no id repeats.
  EXPECT_EQ(in_menu.size(), ids.size()) << "two items share an id";
  for (const auto forwarded : shell::forwarded_menu_ids()) {
    SCOPED_TRACE(forwarded);
    // These two are passed on for the pages although no item carries them.
    if (forwarded == "save-as" || forwarded == "set-default-md") {
      EXPECT_FALSE(in_menu.contains(std::string(forwarded)));
    } else {
      EXPECT_TRUE(in_menu.contains(std::string(forwarded)));
    }
  }
  for (const auto& id : ids) {
    SCOPED_TRACE(id);
    // Each item either opens a window (new-window, quick-capture) or is forwarded to the pages,
    // never both and never neither.
    const bool opens_a_window = id == "new-window" || id == "quick-capture";
    EXPECT_NE(shell::is_forwarded_menu_id(id), opens_a_window);
  }
}

TEST(AppMenu, NoTwoItemsShareAnAcceleratorAndStandardItemsCarryNoId) {
  std::set<std::string> combinations;
  int standard_items = 0;
  const Menu menu = application_menu();
  for (const MenuNode* node : all_nodes(menu)) {
    if (node->kind == MenuNode::Kind::standard) {
      ++standard_items;
      EXPECT_EQ(node->id, "") << node->label;
    }
    if (!node->accelerator) continue;
    SCOPED_TRACE(node->label);
    // Accelerators are compared by canonical text, so two spellings of one combination collide;
    // insert returns false on a repeat.
    EXPECT_TRUE(combinations.insert(canonical_text(*node->accelerator)).second);
  }
  // Exactly 13 standard entries, each with an empty id.
  EXPECT_EQ(standard_items, 13);
  EXPECT_TRUE(combinations.contains("Ctrl+Shift+Digit1"));
  EXPECT_TRUE(combinations.contains("Ctrl+Backslash"));
}

TEST(AppMenu, TheTrayMenuHasItsThreeItemsAroundASeparator) {
  auto tray = shell::build_tray_menu();
  ASSERT_TRUE(tray);
  std::vector<std::string> shown;
  for (const auto& node : tray->nodes) {
    // A separator is shown as "-" and every other node as label=id; no tray node has an
    // accelerator.
    shown.push_back(node.kind == MenuNode::Kind::separator ? "-" : node.label + "=" + node.id);
    EXPECT_FALSE(node.accelerator);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Quick Capture=tray-capture", "Open Orvane=tray-open",
                                             "-", "Quit Orvane=tray-quit"}));
}

class MenuEvents : public ::testing::Test {
 protected:
  // Each test starts with the app windows installed and one main window built.
  void SetUp() override {
    shell::install_app_windows(app);
    ASSERT_TRUE(app.build_window(shell::main_window_settings("main")));
  }
  fake::FakeApp app;
};

TEST_F(MenuEvents, NewWindowAndQuickCaptureOpenWindowsWithoutTellingThePages) {
  shell::handle_menu_event(app, "new-window");
  shell::handle_menu_event(app, "quick-capture");
  shell::handle_menu_event(app, "quick-capture");
  EXPECT_NE(app.get_window("main-1"), nullptr);
  EXPECT_NE(app.get_window("capture"), nullptr);
  // The second quick-capture builds no new window, leaving three built: main, main-1 and capture.
  EXPECT_EQ(app.built_windows().size(), 3u);
  EXPECT_TRUE(app.events().empty());
}

TEST_F(MenuEvents, ForwardedIdsGoToEveryWindowAsTheirJsonString) {
  for (const char* id :
       {"fmt:bold", "save-as:md", "fmt:anything", "save-as", "set-default-md", "toggle-dark"}) {
    shell::handle_menu_event(app, id);
  }
  // Each forwarded id, including ids no item carries and an unknown fmt: suffix, is broadcast with
  // no target as orvane4:menu, with the id as a JSON string payload, in click order.
  EXPECT_EQ(sent(app),
            (std::vector<std::string>{
                R"(orvane4:menu -> * "fmt:bold")", R"(orvane4:menu -> * "save-as:md")",
                R"(orvane4:menu -> * "fmt:anything")", R"(orvane4:menu -> * "save-as")",
                R"(orvane4:menu -> * "set-default-md")", R"(orvane4:menu -> * "toggle-dark")"}));
}

TEST_F(MenuEvents, EveryItemOfTheMenuCausesExactlyOneThing) {
  for (const auto& id : item_ids(application_menu())) {
    const auto events_before = app.events().size();
    const auto windows_before = app.built_windows().size();
    shell::handle_menu_event(app, id);
    const auto events = app.events().size() - events_before;
    const auto windows = app.built_windows().size() - windows_before;
    SCOPED_TRACE(id);
    // Each click must send exactly one event or build exactly one window, so an item that does
    // both, or nothing, fails.
    EXPECT_EQ(events + windows, 1u);
  }
}

TEST_F(MenuEvents, OtherIdsCauseNothing) {
  // Ids must match exactly: a label, tray ids, different case and a trailing space all do nothing
  // in the menu handler.
  for (const char* id : {"", "Save As", "tray-open", "tray-quit", "FMT:bold", "new-window "}) {
    shell::handle_menu_event(app, id);
  }
  EXPECT_TRUE(app.events().empty());
  EXPECT_EQ(app.built_windows().size(), 1u);
  // An empty exit status means no exit was requested.
  EXPECT_FALSE(app.exit_status());
}

TEST_F(MenuEvents, TrayOpenReopensMainWhenOnlyOtherMainWindowsAreOpen) {
  // main is closed while main-1 stays open, so tray-open must rebuild main and focus it rather
  // than settle for main-1.
  shell::handle_menu_event(app, "new-window");
  ASSERT_TRUE(app.fake_window("main")->close());
  shell::handle_tray_event(app, "tray-open");
  auto main = app.fake_window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->is_focused());
  EXPECT_NE(app.get_window("main-1"), nullptr);
}

TEST_F(MenuEvents, TrayOpenRestoresAMinimisedMain) {
  auto main = app.fake_window("main");
  main->set_minimized(true);
  shell::handle_tray_event(app, "tray-open");
  // A minimised main is restored in the order unminimize, show, focus, and no new window is built.
  EXPECT_EQ(main->operations(), (std::vector<std::string>{"unminimize", "show", "focus"}));
  EXPECT_FALSE(main->is_minimized());
  EXPECT_EQ(app.built_windows().size(), 1u);
}

TEST_F(MenuEvents, TrayCaptureOpensTheCaptureWindowAndTrayQuitEndsWithStatusZero) {
  shell::handle_tray_event(app, "tray-capture");
  EXPECT_NE(app.get_window("capture"), nullptr);
  // An unknown tray id does nothing and, in particular, does not quit.
  shell::handle_tray_event(app, "something-else");
  EXPECT_FALSE(app.exit_status());
  shell::handle_tray_event(app, "tray-quit");
  EXPECT_EQ(app.exit_status(), 0);
  // Tray actions send no events to the pages.
  EXPECT_TRUE(app.events().empty());
}

TEST(SetupApp, InstallsItsStateSetsTheMenuBuildsTheTrayAndRegistersTheShortcut) {
  fake::FakeApp app;
  app.set_default_window_icon(tiny_icon());
  ASSERT_TRUE(setup_app(app));
  EXPECT_NE(app.state<watcher::WatcherRegistry>(), nullptr);
  EXPECT_NE(app.state<shell::WindowActions>(), nullptr);
  ASSERT_NE(app.state<shell::ShortcutStateData>(), nullptr);
  // Set-up registers Ctrl+Alt+N as the quick-note shortcut.
  EXPECT_EQ(shell::current_quick_note_shortcut(app).value(), "Ctrl+Alt+N");

  ASSERT_TRUE(app.menu());
  EXPECT_EQ(*app.menu(), application_menu());
  ASSERT_TRUE(app.tray());
  EXPECT_EQ(app.tray()->tooltip, "Orvane");
  EXPECT_EQ(app.tray()->icon, tiny_icon());
  EXPECT_EQ(app.tray()->menu, shell::build_tray_menu().value());

  // The handlers are the ones registered.
  app.click_menu("fmt:bold");
  // Clicks through the fake app reach the registered handlers, which act as the direct calls above
  // do.
  EXPECT_EQ(sent(app), (std::vector<std::string>{R"(orvane4:menu -> * "fmt:bold")"}));
  app.click_tray("tray-capture");
  EXPECT_NE(app.get_window("capture"), nullptr);
  app.click_tray("tray-quit");
  EXPECT_EQ(app.exit_status(), 0);
}

TEST(SetupApp, WithoutADefaultIconThereIsNoTrayAndTheMenuIsStillSet) {
  fake::FakeApp app;
  ASSERT_TRUE(setup_app(app));
  EXPECT_TRUE(app.menu());
  // With no default icon, set-up skips the tray yet still succeeds and installs the shortcut
  // state.
  EXPECT_FALSE(app.tray());
  EXPECT_NE(app.state<shell::ShortcutStateData>(), nullptr);
}

TEST(SetupApp, AMenuOrTrayThatCannotBeBuiltEndsSetUpAtOnce) {
  {
    fake::FakeApp app;
    app.set_default_window_icon(tiny_icon());
    app.fail_menu("no menus here");
    // A menu failure returns its text before the tray, the shortcut state or any grab is made, so
    // the menu is set first.
    EXPECT_EQ(setup_app(app).message(), "no menus here");
    EXPECT_FALSE(app.tray());
    EXPECT_EQ(app.state<shell::ShortcutStateData>(), nullptr);
    EXPECT_TRUE(app.fake_shortcuts().grabbed().empty());
  }
  {
    fake::FakeApp app;
    app.set_default_window_icon(tiny_icon());
    app.fail_tray("no tray here");
    EXPECT_EQ(setup_app(app).message(), "no tray here");
    // A tray failure comes after the menu is set but before the shortcut state is installed.
    EXPECT_TRUE(app.menu());
    EXPECT_EQ(app.state<shell::ShortcutStateData>(), nullptr);
  }
}

TEST(SetupApp, ARefusedShortcutAtStartIsIgnored) {
  fake::FakeApp app;
  app.fake_shortcuts().refuse("Ctrl+Alt+N");
  ASSERT_TRUE(setup_app(app));
  // A refused grab still lets set-up succeed, with no current shortcut.
  EXPECT_EQ(shell::current_quick_note_shortcut(app).value(), std::nullopt);
}

}  // namespace
}  // namespace orvane
