/*
 * Tests CallRouter, which judges each incoming call in a fixed order, invoke key, then page
 * origin, then window grant, then target, and answers every outcome through the call's responder.
 * The fixture builds a router from the core plugins plus a granted dialog plugin and an
 * unsupported shell plugin, an own-command handler that claims only "own_command", and a grant
 * callback that records each question. send() packs one call with a promise-backed responder and
 * returns the route together with the reply as text. The file also tests the app-origin check and
 * the page URL builder.
 */
#include "platform/app/ipc/call_router.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <future>

#include "platform/app/ipc/app_origin.hpp"
#include "platform/app/plugins/core_plugins.hpp"
#include "platform/fake/fake_app.hpp"
#include "support/call_helpers.hpp"

namespace orvane {
namespace {

using testing::text_of;

// The router is built with this key; a call must carry it exactly, and the row differing in one
// letter's case is refused.
constexpr const char* kKey = "0123456789abcdefghij";
constexpr const char* kAppPage = "orvane://localhost/index.html";

struct Fixture {
  fake::FakeApp app;
  int handled = 0;
  int plugin_calls = 0;
  // Each (window label, permission key) pair the grant callback was asked, used to prove that
  // refused calls never reach it.
  std::vector<std::pair<std::string, std::string>> asked;  // permission questions

  CallRouter router() {
    // Starts from the unsupported plugin so only its handler needs replacing; the answer echoes
    // command name and window label so the test can see which call arrived.
    Plugin granted = unsupported_plugin("dialog");
    granted.handle = [this](Call& call) {
      ++plugin_calls;
      call.responder.answer(boost::json::value("dialog:" + call.name + ":" + call.window_label));
    };
    std::vector<Plugin> plugins = core_plugins();
    plugins.push_back(std::move(granted));
    plugins.push_back(unsupported_plugin("shell"));
    return CallRouter(
        kKey, std::move(plugins),
        [this](Call& call) {
          if (call.name != "own_command") return false;
          ++handled;
          call.responder.answer(boost::json::value("own:" + call.window_label));
          return true;
        },
        [this](std::string_view label, std::string_view key) {
          asked.emplace_back(label, key);
          return label == "main" && key != "plugin:dialog|open";
        });
  }

  // Defaults send from the app page as "main"; bad_body stands for a payload that could not be
  // read, and the tests expect it as the error text.
  std::pair<CallRoute, std::string> send(const CallRouter& router, std::string command,
                                         std::optional<std::string> key,
                                         std::string page = kAppPage, std::string label = "main",
                                         std::optional<std::string> bad_body = {}) {
    // The responder fills the promise and get() reads it after route returns, so a route that
    // never answered would leave the test waiting.
    std::promise<CommandReply> promise;
    auto answer = promise.get_future();
    IncomingCall call{
        std::move(command),
        std::move(key),
        std::move(page),
        std::move(label),
        boost::json::value(boost::json::object()),
        std::move(bad_body),
        Responder([&promise](CommandReply reply) { promise.set_value(std::move(reply)); })};
    const CallRoute route = router.route(std::move(call), app);
    return {route, text_of(answer.get())};
  }
};

TEST(CallRouter, JudgesKeyThenOriginThenGrantThenTarget) {
  Fixture f;
  const CallRouter router = f.router();
  const std::string elsewhere = "https://elsewhere.example/index.html";
  struct Case {
    const char* command;
    std::optional<std::string> key;
    std::string page;
    const char* label;
    CallRoute route;
    const char* answer;
  };
  // Own commands never reach the grant check, so the "anything" label still reaches the handler,
  // while plugin commands are asked; origin and grant refusals share the ACL text and differ only
  // in route.
  const Case cases[] = {
      {"own_command", kKey, kAppPage, "main", CallRoute::to_handler, "\"own:main\""},
      {"own_command", kKey, kAppPage, "anything", CallRoute::to_handler, "\"own:anything\""},
      {"own_command", std::nullopt, kAppPage, "main", CallRoute::refused_key,
       "error:the call does not carry this run's invoke key"},
      {"own_command", "0123456789abcdefghiJ", kAppPage, "main", CallRoute::refused_key,
       "error:the call does not carry this run's invoke key"},
      // A wrong key is named first even when the origin is wrong too.
      {"own_command", "nope", elsewhere, "main", CallRoute::refused_key,
       "error:the call does not carry this run's invoke key"},
      {"own_command", kKey, elsewhere, "main", CallRoute::refused_origin,
       "error:Command own_command not allowed by ACL"},
      {"own_command", kKey, "", "main", CallRoute::refused_origin,
       "error:Command own_command not allowed by ACL"},
      {"own_command", kKey, "orvane://localhost.elsewhere/", "main", CallRoute::refused_origin,
       "error:Command own_command not allowed by ACL"},
      {"plugin:dialog|message", kKey, elsewhere, "main", CallRoute::refused_origin,
       "error:Command plugin:dialog|message not allowed by ACL"},
      {"unknown", kKey, kAppPage, "main", CallRoute::not_found, "error:Command unknown not found"},
      {"plugin:dialog|message", kKey, kAppPage, "main", CallRoute::to_plugin,
       "\"dialog:message:main\""},
      {"plugin:dialog|open", kKey, kAppPage, "main", CallRoute::refused_grant,
       "error:Command plugin:dialog|open not allowed by ACL"},
      {"plugin:dialog|message", kKey, kAppPage, "capture", CallRoute::refused_grant,
       "error:Command plugin:dialog|message not allowed by ACL"},
      {"plugin:shell|open", kKey, kAppPage, "main", CallRoute::to_plugin,
       "error:not supported on this platform"},
      {"plugin:engagement|start", kKey, kAppPage, "main", CallRoute::plugin_not_found,
       "error:plugin engagement not found"},
      {"plugin:app|version", kKey, kAppPage, "main", CallRoute::to_plugin, "\"0.7.0\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " from " + c.page + " as " + c.label);
    auto [route, answer] = f.send(router, c.command, c.key, c.page, c.label);
    EXPECT_EQ(route, c.route);
    EXPECT_EQ(answer, c.answer);
  }
  // Two rows reach the own handler and one reaches the granted dialog plugin; the shell row
  // answers through its unsupported handler without counting.
  EXPECT_EQ(f.handled, 2);
  EXPECT_EQ(f.plugin_calls, 1);
}

TEST(CallRouter, RefusedCallsNeverReachTheGrantCheckOrTheCommand) {
  Fixture f;
  const CallRouter router = f.router();
  // A wrong key, then a foreign origin: neither may ask the grant callback or reach the plugin.
  f.send(router, "plugin:dialog|message", "wrong", kAppPage);
  f.send(router, "plugin:dialog|message", kKey, "https://elsewhere.example/");
  EXPECT_TRUE(f.asked.empty());
  EXPECT_EQ(f.plugin_calls, 0);
  // With key and origin correct, the label "main-2" is asked about once, with the full command as
  // permission key, and refused because only "main" is granted.
  f.send(router, "plugin:dialog|message", kKey, kAppPage, "main-2");
  ASSERT_EQ(f.asked.size(), 1u);
  EXPECT_EQ(f.asked[0],
            std::make_pair(std::string("main-2"), std::string("plugin:dialog|message")));
}

TEST(CallRouter, AnUnreadableBodyIsAnsweredOnlyAfterTheChecks) {
  Fixture f;
  const CallRouter router = f.router();
  // The bad body is reported only after key and origin pass; before that the refusal text wins.
  EXPECT_EQ(f.send(router, "own_command", "wrong", kAppPage, "main", "bad body").second,
            "error:the call does not carry this run's invoke key");
  EXPECT_EQ(f.send(router, "own_command", kKey, "https://x.example/", "main", "bad body").second,
            "error:Command own_command not allowed by ACL");
  // Past the checks the route is bad_payload, the error is the body text itself, and the handler
  // never runs.
  auto [route, answer] = f.send(router, "own_command", kKey, kAppPage, "main", "bad body");
  EXPECT_EQ(route, CallRoute::bad_payload);
  EXPECT_EQ(answer, "error:bad body");
  EXPECT_EQ(f.handled, 0);
}

TEST(CallRouter, CoreEventCommandsReachEveryWindowOrOneLabel) {
  Fixture f;
  const CallRouter router = f.router();
  // Sends a call with a real JSON body, since the fixture's send always uses an empty object.
  auto send_json = [&](const char* command, const char* json) {
    std::promise<CommandReply> promise;
    auto answer = promise.get_future();
    router.route(IncomingCall{command, kKey, kAppPage, "main", boost::json::parse(json),
                              std::nullopt, Responder([&promise](CommandReply reply) {
                                promise.set_value(std::move(reply));
                              })},
                 f.app);
    return text_of(answer.get());
  };
  // emit goes to every window and emit_to to one label; both answer null, while a missing event
  // gives an args error naming the short command "emit".
  EXPECT_EQ(
      send_json("plugin:event|emit", R"({"event":"orvane4:open-claimed","payload":"/a/b.md"})"),
      "null");
  EXPECT_EQ(
      send_json("plugin:event|emit_to", R"({"target":"main-1","event":"x","payload":{"n":1}})"),
      "null");
  EXPECT_EQ(send_json("plugin:event|emit", R"({"payload":1})"),
            "error:invalid args `event` for command `emit`: expected a string");
  // The failed emit records nothing, so exactly two events reach the fake app, the first without a
  // target.
  const auto events = f.app.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "orvane4:open-claimed");
  EXPECT_FALSE(events[0].target.has_value());
  EXPECT_EQ(boost::json::serialize(events[0].payload), "\"/a/b.md\"");
  EXPECT_EQ(events[1].target, std::optional<std::string>("main-1"));
}

TEST(AppOrigin, OnlyTheExactOriginCounts) {
  // Accepted: the exact scheme and host followed by end of text, slash, query or fragment.
  for (const char* url :
       {"orvane://localhost", "orvane://localhost/", "orvane://localhost/app/capture.html",
        "orvane://localhost?x", "orvane://localhost#y"}) {
    EXPECT_TRUE(is_app_origin(url)) << url;
  }
  // Refused: a longer host, a port, user info, another host or scheme, a single slash, or the
  // origin embedded inside another URL.
  for (const char* url :
       {"", "orvane://localhost.evil/", "orvane://localhost:8080/", "orvane://localhost@evil/",
        "orvane://other/", "https://localhost/", "orvane:/localhost/", "about:blank",
        "data:text/html,orvane://localhost/"}) {
    EXPECT_FALSE(is_app_origin(url)) << url;
  }
  // The page is joined with one slash whether or not it already starts with one.
  EXPECT_EQ(app_page_url("index.html"), "orvane://localhost/index.html");
  EXPECT_EQ(app_page_url("/app/capture.html"), "orvane://localhost/app/capture.html");
}

}  // namespace
}  // namespace orvane
