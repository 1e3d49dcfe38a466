// orvane-invoke COMMAND 'JSON-ARGS' [--events SECONDS] [--window LABEL] [--bytes-payload]
//
// Runs one call through the command dispatcher on the fake backend, as a page would, and
// prints the answer: the reply JSON (raw bytes for byte replies) on stdout with exit 0, or the
// error text on stderr with exit 1. With --events it then stays SECONDS longer and prints each
// event emitted as one JSON line {"event":NAME,"target":LABEL-OR-null,"payload":...}.
//
// The application folders are ROOT/config, ROOT/cache, ROOT/data and ROOT/resources when the
// environment variable ORVANE_FOLDER_ROOT names ROOT, and otherwise the application's real
// ones: the XDG configuration, cache and data folders named by its identifier, and the
// folder of this executable.
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "config/app_context.hpp"
#include "lib/dispatch.hpp"
#include "platform/fake/fake_app.hpp"
#include "platform/os/known_folders.hpp"
#include "shell/quick_note_shortcut.hpp"
#include "watcher/watcher_registry.hpp"

namespace {

// The fake backend with the real application folders.
class RealFoldersApp : public orvane::fake::FakeApp {
 public:
  orvane::Result<std::string> config_dir() const override {
    return named(orvane::os::user_config_root());
  }
  orvane::Result<std::string> cache_dir() const override {
    return named(orvane::os::user_cache_root());
  }
  orvane::Result<std::string> data_dir() const override {
    return named(orvane::os::user_data_root());
  }
  orvane::Result<std::string> resource_dir() const override { return orvane::os::executable_dir(); }

 private:
  static orvane::Result<std::string> named(orvane::Result<std::string> root) {
    if (!root) return root;
    return *root + "/" + orvane::kAppIdentifier;
  }
};

int usage() {
  std::cerr << "usage: orvane-invoke COMMAND 'JSON-ARGS' [--events SECONDS] [--window LABEL]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string command = argv[1];
  std::string arguments = argc >= 3 && argv[2][0] != '-' ? argv[2] : "{}";
  double event_seconds = -1;
  std::string window = "main";
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--events" && i + 1 < argc) {
      event_seconds = std::stod(argv[++i]);
    } else if (flag == "--window" && i + 1 < argc) {
      window = argv[++i];
    }
  }

  boost::system::error_code parse_error;
  boost::json::value payload = boost::json::parse(arguments, parse_error);
  if (parse_error) {
    std::cerr << "JSON-ARGS is not JSON: " << parse_error.message() << "\n";
    return 2;
  }

  const char* folder_root = std::getenv("ORVANE_FOLDER_ROOT");
  std::unique_ptr<orvane::fake::FakeApp> app_holder;
  if (folder_root != nullptr && folder_root[0] != '\0') {
    app_holder = std::make_unique<orvane::fake::FakeApp>();
    app_holder->set_folder_root(folder_root);
  } else {
    app_holder = std::make_unique<RealFoldersApp>();
  }
  orvane::fake::FakeApp& app = *app_holder;
  // What set-up installs in the application, so the watch and shortcut commands work here too
  // (the shortcut's grab is the fake's, its settings file the real one).
  orvane::watcher::install_watcher_registry(app);
  orvane::shell::install_shortcut_state(app);
  orvane::shell::register_remembered_quick_note_shortcut(app);
  std::mutex print_mutex;
  bool answered = false;
  std::vector<std::string> early_events;
  app.on_event([&](const orvane::fake::EmittedEvent& event) {
    boost::json::object line;
    line["event"] = event.event;
    line["target"] = event.target ? boost::json::value(*event.target) : boost::json::value(nullptr);
    line["payload"] = event.payload;
    std::lock_guard lock(print_mutex);
    // Events go after the answer; ones that arrive sooner wait for it.
    if (answered) {
      std::cout << boost::json::serialize(line) << std::endl;
    } else {
      early_events.push_back(boost::json::serialize(line));
    }
  });

  auto outcome = orvane::fake::invoke(app, orvane::dispatch_command, command, payload, window,
                                      std::chrono::minutes(10), orvane::command_not_found_text);
  int status = 0;
  {
    std::lock_guard lock(print_mutex);
    if (const auto* error = std::get_if<orvane::CommandError>(&outcome.reply)) {
      std::cerr << error->message << "\n";
      status = 1;
    } else if (const auto* bytes = std::get_if<orvane::Bytes>(&outcome.reply)) {
      std::fwrite(bytes->data(), 1, bytes->size(), stdout);
      std::fflush(stdout);
    } else if (const auto* json = std::get_if<orvane::JsonText>(&outcome.reply)) {
      std::fwrite(json->text.data(), 1, json->text.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    } else {
      std::cout << boost::json::serialize(std::get<boost::json::value>(outcome.reply)) << std::endl;
    }
    answered = true;
    if (event_seconds >= 0) {
      for (const auto& line : early_events) std::cout << line << std::endl;
    }
  }
  if (event_seconds > 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(event_seconds));
  }
  std::cout.flush();
  // Runtime threads live for the whole process; leave without tearing them down.
  _exit(status);
}
