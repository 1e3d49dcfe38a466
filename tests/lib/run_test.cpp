/*
 * Tests start the application through run_application on a fake backend. They check the order of
 * start-up steps, and that the context is built on its own thread with a large stack. They also
 * check the definition handed to the backend, how page calls are routed by invoke key and access
 * tables, and how plugin calls behave without desktop services. Each start-up failure is checked
 * for its exit status and the exact text written to the error stream. StartUp bundles the backend,
 * a captured error stream and what the context hook records. The last test exercises the fake
 * application's window rules directly.
 */
#include "lib/run.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <boost/json.hpp>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "config/embedded_page_source.hpp"
#include "lib/dispatch.hpp"
#include "lib/setup_app.hpp"
#include "platform/fake/fake_backend.hpp"
#include "support/call_helpers.hpp"
#include "support/folder_page_source.hpp"

namespace orvane {
namespace {

using testing::text_of;

// What start-up wrote to its error stream.
class CapturedErrors {
 public:
  CapturedErrors() : file_(std::tmpfile()) {}
  ~CapturedErrors() { std::fclose(file_); }
  std::FILE* get() { return file_; }
  // The stream is flushed and rewound so the read starts at the beginning and includes writes
  // still buffered. It is then read in 512-byte chunks until fread returns 0.
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    char buffer[512];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) out.append(buffer, got);
    return out;
  }

 private:
  std::FILE* file_;
};

struct StartUp {
  fake::FakeBackend backend;
  CapturedErrors errors;
  std::thread::id context_thread;
  std::size_t context_stack = 0;

  RunOptions options() {
    RunOptions options = default_run_options({});
    // The hook records which thread runs it and that thread's stack size, then adds "context" to
    // the backend trace before building the default context.
    options.make_context = [this] {
      context_thread = std::this_thread::get_id();
      pthread_attr_t attributes;
      pthread_getattr_np(pthread_self(), &attributes);
      pthread_attr_getstacksize(&attributes, &context_stack);
      pthread_attr_destroy(&attributes);
      backend.trace().push_back("context");
      return build_app_context({});
    };
    return options;
  }
};

TEST(RunApplication, StartsInOrder) {
  StartUp s;
  RunOptions options = s.options();
  // The hook checks that the main window already exists, then runs the real setup_app.
  options.setup = [&s](AppHandle& app) -> Result<void> {
    // The window `main` exists before set-up runs.
    EXPECT_NE(app.get_window("main"), nullptr);
    return setup_app(app);
  };
  EXPECT_EQ(run_application(s.backend, std::move(options), s.errors.get()), 0);
  EXPECT_EQ(s.errors.text(), "");
  EXPECT_EQ(s.backend.trace(),
            (std::vector<std::string>{"context", "build", "window:main", "setup"}));
  // The context is built off the calling thread, on one whose stack is at least 8 MiB (8388608
  // bytes).
  EXPECT_NE(s.context_thread, std::this_thread::get_id());
  EXPECT_GE(s.context_stack, 8u * 1024u * 1024u);

  const AppDefinition& definition = s.backend.definition();
  std::vector<std::string> plugins;
  for (const auto& plugin : definition.plugins) plugins.push_back(plugin.name);
  EXPECT_EQ(plugins, (std::vector<std::string>{"dialog", "shell", "global-shortcut", "notification",
                                               "process", "updater"}));
  // The invoke key drawn for this run is 20 characters long.
  EXPECT_EQ(definition.invoke_key.size(), 20u);
  EXPECT_EQ(definition.settings.product_name, "Orvane");
  ASSERT_NE(definition.page_source, nullptr);
  EXPECT_NE(dynamic_cast<const config::EmbeddedPageSource*>(definition.page_source.get()), nullptr);

  const auto built = s.backend.app().built_windows();
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0], main_window_spec());
}

TEST(RunApplication, PageCallsGoToTheDispatcherAndPluginCallsAreJudgedByTheAccessTables) {
  StartUp s;
  ASSERT_EQ(run_application(s.backend, s.options(), s.errors.get()), 0);
  // Every page call below carries this run's key, except the last, which shows a wrong key refused
  // before any routing.
  const std::string key = s.backend.definition().invoke_key;
  auto own =
      s.backend.page_call("set_default_md_handler", boost::json::value(boost::json::object()), key);
  EXPECT_EQ(text_of(own.reply), "error:macOS only");
  EXPECT_EQ(s.backend.last_route(), CallRoute::to_handler);
  // An unknown name is still routed to the dispatcher, which answers "Command ... not found".
  EXPECT_EQ(text_of(s.backend.page_call("vault_nothing", boost::json::value(nullptr), key).reply),
            "error:Command vault_nothing not found");
  // A main window may close itself but not destroy itself, and no window reaches a plugin
  // the application does not carry.
  for (const char* command : {"plugin:window|destroy", "plugin:fs|read_file"}) {
    EXPECT_EQ(text_of(s.backend.page_call(command, boost::json::value(nullptr), key).reply),
              std::string("error:Command ") + command + " not allowed by ACL");
  }
  EXPECT_EQ(
      text_of(s.backend.page_call("plugin:window|close", boost::json::value(nullptr), key).reply),
      "null");
  EXPECT_EQ(
      text_of(
          s.backend.page_call("set_default_md_handler", boost::json::value(nullptr), "x").reply),
      "error:the call does not carry this run's invoke key");
}

TEST(RunApplication, PluginCommandsThatNeedADesktopAnswerNotSupportedWithoutOne) {
  StartUp s;
  RunOptions options = s.options();
  // Granting every permission keeps the access check out of the way, so each call reaches its
  // plugin.
  options.plugin_permission = [](std::string_view, std::string_view) { return true; };
  ASSERT_EQ(run_application(s.backend, std::move(options), s.errors.get()), 0);
  const std::string key = s.backend.definition().invoke_key;
  // The fake backend installs no desktop services: well-formed calls reach their plugin and
  // find nothing to show or launch.
  const std::pair<const char*, const char*> calls[] = {
      {"plugin:dialog|message", R"({"message":"Hello"})"},
      {"plugin:dialog|open", R"({"options":{"directory":true}})"},
      {"plugin:shell|open", R"({"path":"https://example.org/"})"},
      {"plugin:global-shortcut|register", "{}"},
      {"plugin:notification|notify", R"({"options":{"title":"Done"}})"},
      {"plugin:process|restart", "{}"},
  };
  for (const auto& [command, args] : calls) {
    EXPECT_EQ(text_of(s.backend.page_call(command, boost::json::parse(args), key).reply),
              "error:not supported on this platform")
        << command;
  }
  // app|version answers the application's version as a JSON string.
  EXPECT_EQ(
      text_of(s.backend.page_call("plugin:app|version", boost::json::value(nullptr), key).reply),
      "\"0.7.0\"");
  // Closing the last window ends the application with status 0.
  EXPECT_EQ(
      text_of(s.backend.page_call("plugin:window|close", boost::json::value(nullptr), key).reply),
      "null");
  EXPECT_EQ(s.backend.app().get_window("main"), nullptr);
  // The main window is gone and the exit status is set to 0.
  EXPECT_EQ(s.backend.app().exit_status(), std::optional<int>(0));
}

TEST(RunApplication, TwoStartsDrawTwoKeys) {
  StartUp first;
  StartUp second;
  ASSERT_EQ(run_application(first.backend, first.options(), first.errors.get()), 0);
  ASSERT_EQ(run_application(second.backend, second.options(), second.errors.get()), 0);
  // Each run draws its own invoke key, so two runs never share the same one.
  EXPECT_NE(first.backend.definition().invoke_key, second.backend.definition().invoke_key);
}

TEST(RunApplication, AContextThatCannotStartStopsStartUp) {
  StartUp s;
  RunOptions options = s.options();
  // 1 << 60 bytes cannot be reserved, so start-up fails before the context hook or any backend
  // step runs, and the trace stays empty.
  options.context_stack_bytes = std::size_t{1} << 60;  // more than any address space
  EXPECT_EQ(run_application(s.backend, std::move(options), s.errors.get()), kStartupFailedStatus);
  EXPECT_EQ(s.errors.text(), "unable to create thread with 8MiB stack\n");
  EXPECT_TRUE(s.backend.trace().empty());
}

TEST(RunApplication, AContextThatFailsOnItsThreadExitsWith101) {
  StartUp s;
  RunOptions options = s.options();
  // An exception thrown on the context thread ends start-up with status 101, the exception's
  // message and no backend build.
  options.make_context = []() -> AppContext { throw std::runtime_error("out of something"); };
  EXPECT_EQ(run_application(s.backend, std::move(options), s.errors.get()), 101);
  EXPECT_EQ(s.errors.text(),
            "the application context failed during its creation: out of something\n");
  EXPECT_FALSE(s.backend.built());
}

TEST(RunApplication, AFailedBuildNamesTheBuildAndTheError) {
  StartUp s;
  // fail_build makes the backend's build fail with this text, which appears after the build
  // prefix.
  s.backend.fail_build("cannot open the display");
  EXPECT_EQ(run_application(s.backend, s.options(), s.errors.get()), kStartupFailedStatus);
  EXPECT_EQ(s.errors.text(),
            "error while building the Orvane application: cannot open the display\n");
}

TEST(RunApplication, AFailedSetupStopsWithTheHooksError) {
  StartUp s;
  RunOptions options = s.options();
  // A failing setup hook's message is wrapped in two prefixes in the error text.
  options.setup = [](AppHandle&) -> Result<void> { return fail("menu could not be built"); };
  EXPECT_EQ(run_application(s.backend, std::move(options), s.errors.get()), kStartupFailedStatus);
  EXPECT_EQ(s.errors.text(),
            "Failed to setup app: error encountered during setup hook: menu could not be built\n");
}

TEST(RunApplication, UpdaterSettingsAreCheckedWhenTheApplicationIsBuilt) {
  StartUp s;
  RunOptions options = s.options();
  options.make_context = [] {
    AppContext context = build_app_context({});
    // A plain-http endpoint with no public key is refused when the updater plugin is set up during
    // the build.
    context.config.updater.endpoints = {"http://insecure.example/latest.json"};
    return context;
  };
  EXPECT_EQ(run_application(s.backend, std::move(options), s.errors.get()), kStartupFailedStatus);
  EXPECT_EQ(s.errors.text(),
            "error while building the Orvane application: failed to set up a plugin: updater: the "
            "updater needs one "
            "https endpoint and a public key in its settings\n");
}

TEST(FakeApp, WindowLabelsAreUniqueAndClosingTheLastEndsTheApplication) {
  fake::FakeApp app;
  WindowSpec window_spec = main_window_spec();
  ASSERT_TRUE(app.build_window(window_spec).ok());
  // Labels must be unique and valid; a label containing a space is refused.
  EXPECT_EQ(app.build_window(window_spec).message(),
            "a window with the label `main` already exists");
  window_spec.label = "bad label";
  EXPECT_EQ(app.build_window(window_spec).message(), "`bad label` is not a valid window label");
  window_spec.label = "main-1";
  auto second = app.build_window(window_spec);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ((*second)->url(), "orvane://localhost/index.html");
  // Closing one of two windows leaves one window open and sets no exit status.
  ASSERT_TRUE(app.get_window("main")->close().ok());
  EXPECT_FALSE(app.exit_status().has_value());
  EXPECT_EQ(app.windows().size(), 1u);
  ASSERT_TRUE((*second)->close().ok());
  // Closing the last window sets exit status 0, and closing it a second time fails.
  EXPECT_EQ((*second)->close().message(), "the window is closed");
  EXPECT_EQ(app.exit_status(), std::optional<int>(0));
}

}  // namespace
}  // namespace orvane
