// The core event and window commands the pages use: listening, the close-request hook that a
// page may hold on its window, destroying, dragging and the focus query.
#include <gtest/gtest.h>

#include "platform/app/ipc/page_listeners.hpp"
#include "platform/app/plugins/core_plugins.hpp"
#include "support/plugin_harness.hpp"

namespace orvane {
namespace {

using testing::PluginHarness;

// Collects, in send order, the target label of each recorded event with the given name. An event
// sent to every window has no target and is listed as "*", so a test can tell a broadcast from a
// request to one window.
std::vector<std::string> events_to(fake::FakeApp& app, const std::string& name) {
  std::vector<std::string> targets;
  for (const auto& event : app.events()) {
    if (event.event == name) targets.push_back(event.target.value_or("*"));
  }
  return targets;
}

// Arguments of a listen call for the close-request event, {"event":"<name>"}, built around the
// shared constant so the tests follow its value.
const std::string kListenClose = std::string(R"({"event":")") + kCloseRequestedEvent + R"("})";

// Two adds on the same window and event give different ids. A removal needs the matching window,
// event and id, and it succeeds only once.
TEST(PageListeners, IdsAreFreshAndBelongToTheirWindowAndEvent) {
  PageListeners listeners;
  const auto first = listeners.add("capture", "a");
  const auto second = listeners.add("capture", "a");
  EXPECT_NE(first, second);
  EXPECT_FALSE(listeners.remove("main", "a", first));     // another window's id
  EXPECT_FALSE(listeners.remove("capture", "b", first));  // another event's id
  EXPECT_TRUE(listeners.remove("capture", "a", first));
  // The second id is still registered, so the window keeps listening after the first is removed.
  EXPECT_TRUE(listeners.listens("capture", "a"));
  EXPECT_FALSE(listeners.remove("capture", "a", first));  // once only
  // forget drops every listener of the window at once, without needing their ids.
  listeners.forget("capture");
  EXPECT_FALSE(listeners.listens("capture", "a"));
}

TEST(CloseRequest, AWindowWithoutAHookClosesAtOnce) {
  PluginHarness h({"main", "capture"});
  // With no close-request listener, close replies null, removes the window and sends no request
  // event.
  EXPECT_EQ(h.call("plugin:window|close", "{}", "capture"), "null");
  EXPECT_EQ(h.app().get_window("capture"), nullptr);
  EXPECT_TRUE(events_to(h.app(), kCloseRequestedEvent).empty());
}

TEST(CloseRequest, AHookedWindowStaysAndItsPageDecides) {
  PluginHarness h({"main", "capture"});
  // The listen reply is the new listener id. It must be non-empty and all decimal digits, because
  // unlisten later reads it as an unsigned 64-bit number.
  const std::string id = h.call("plugin:event|listen", kListenClose, "capture");
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
  // The user's close and the page's own both become the request to that window only.
  ASSERT_TRUE(h.app().fake_window("capture")->close());
  // A close from the window itself and a close command from its page each send one request,
  // targeted at capture only, and the window stays open.
  EXPECT_EQ(h.call("plugin:window|close", "{}", "capture"), "null");
  EXPECT_NE(h.app().get_window("capture"), nullptr);
  EXPECT_EQ(events_to(h.app(), kCloseRequestedEvent),
            (std::vector<std::string>{"capture", "capture"}));
  // Not cancelled: the page destroys its window, with no further request.
  EXPECT_EQ(h.call("plugin:window|destroy", "{}", "capture"), "null");
  EXPECT_EQ(h.app().get_window("capture"), nullptr);
  // The count stays at two, so destroy bypasses the hook; it also clears the destroyed window's
  // listeners.
  EXPECT_EQ(events_to(h.app(), kCloseRequestedEvent).size(), 2u);
  EXPECT_FALSE(page_listeners(h.app()).listens("capture", kCloseRequestedEvent));
}

TEST(CloseRequest, UnlisteningGivesTheCloseBackToTheWindow) {
  PluginHarness h({"main", "main-1"});
  const std::string id = h.call("plugin:event|listen", kListenClose, "main-1");
  // Another window's page cannot end this one's hook, nor can another event's id.
  EXPECT_EQ(h.call("plugin:event|unlisten", std::string(R"({"event":")") + kCloseRequestedEvent +
                                                R"(","eventId":)" + id + "}"),
            "null");
  // The foreign unlisten replied null rather than an error, yet it left the hook in place.
  EXPECT_TRUE(page_listeners(h.app()).listens("main-1", kCloseRequestedEvent));
  EXPECT_EQ(
      h.call("plugin:event|unlisten",
             std::string(R"({"event":")") + kCloseRequestedEvent + R"(","eventId":)" + id + "}",
             "main-1"),
      "null");
  // Once main-1's own page unlistens, close acts as for an unhooked window and removes it at once.
  EXPECT_EQ(h.call("plugin:window|close", "{}", "main-1"), "null");
  EXPECT_EQ(h.app().get_window("main-1"), nullptr);
}

TEST(EventPlugin, ListenArgumentsAreChecked) {
  PluginHarness h;
  // Argument errors reply "error:" plus a text naming the key and the command: a missing key, an
  // empty event name with its own reason, and an eventId given as a string where a u64 is
  // expected.
  EXPECT_EQ(h.call("plugin:event|listen", "{}"),
            "error:invalid args `event` for command `listen`: command listen missing required key "
            "event");
  EXPECT_EQ(
      h.call("plugin:event|listen", R"({"event":""})"),
      std::string("error:invalid args `event` for command `listen`: ") + kEmptyEventNameReason);
  EXPECT_EQ(h.call("plugin:event|unlisten", R"({"event":"x","eventId":"one"})"),
            "error:invalid args `eventId` for command `unlisten`: invalid type: string \"one\", "
            "expected u64");
}

TEST(WindowPlugin, FocusQueryDestroyAndDragging) {
  PluginHarness h({"main", "main-1", "capture"});
  // Focus is set on main-1 directly. With a label the query asks about that window, whoever calls;
  // with "{}" it asks about the calling window.
  ASSERT_TRUE(h.app().fake_window("main-1")->set_focus());
  EXPECT_EQ(h.call("plugin:window|is_focused", R"({"label":"main-1"})"), "true");
  EXPECT_EQ(h.call("plugin:window|is_focused", R"({"label":"main"})", "main-1"), "false");
  EXPECT_EQ(h.call("plugin:window|is_focused", "{}", "main-1"), "true");
  // An unknown label gets the shared not-found error rather than false.
  EXPECT_EQ(h.call("plugin:window|is_focused", R"({"label":"main-9"})"),
            std::string("error:") + kWindowNotFoundText);

  EXPECT_EQ(h.call("plugin:window|start_dragging", "{}", "main-1"), "null");
  // Dragging is recorded as the latest operation on the calling window.
  EXPECT_EQ(h.app().fake_window("main-1")->operations().back(), "start_dragging");
  // Main windows get no destroy, the capture window no dragging.
  EXPECT_EQ(h.call("plugin:window|destroy", "{}"),
            "error:Command plugin:window|destroy not allowed by ACL");
  EXPECT_EQ(h.call("plugin:window|start_dragging", "{}", "capture"),
            "error:Command plugin:window|start_dragging not allowed by ACL");
  // Granted, but no page uses it.
  EXPECT_EQ(h.call("plugin:window|inner_size", "{}"), "error:not supported on this platform");
  // The refused destroy left main in place.
  EXPECT_NE(h.app().get_window("main"), nullptr);
}

}  // namespace
}  // namespace orvane
