// The application as the page-client end-to-end tests run it: the real start-up, set-up,
// backend, bridge and dispatcher, serving the pages of one folder, with a few test commands
// beside the real ones. Every line it prints on stdout is one JSON object:
//   e2e_config        answers the JSON object in $ORVANE_E2E_CONFIG
//   e2e_step          prints {"type":"step","window":LABEL,"name":ARGS.name}
//   e2e_report        prints {"type":"report","window":LABEL,"value":ARGS}
//   e2e_open_window   opens another window labelled ARGS.label showing ARGS.page
// and every call of the program's own commands is printed before it runs as
// {"type":"call","window":LABEL,"name":NAME,"args":ARGS,"atMs":MONOTONIC-MILLISECONDS}.
// Windows labelled `main` or `main-*` get the plugin commands window|close and event|emit.
//
// usage: orvane-e2e-client-host PAGES-FOLDER
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "config/embedded_assets.hpp"
#include "lib/dispatch.hpp"
#include "lib/run.hpp"
#include "platform/app/app_handle.hpp"
#include "platform/gtk/embedded.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "support/folder_page_source.hpp"

namespace {

namespace json = boost::json;

std::mutex print_mutex;

void print_line(const json::object& line) {
  std::lock_guard lock(print_mutex);
  std::cout << json::serialize(line) << std::endl;
}

const json::value& payload_of(const orvane::Call& call) {
  static const json::value null_value;
  const auto* payload = std::get_if<json::value>(&call.payload);
  return payload != nullptr ? *payload : null_value;
}

std::string string_member(const orvane::Call& call, std::string_view key) {
  const json::value& payload = payload_of(call);
  if (!payload.is_object()) return {};
  const json::value* found = payload.get_object().if_contains(key);
  return found != nullptr && found->is_string() ? std::string(found->get_string()) : std::string();
}

std::int64_t monotonic_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

json::value configuration() {
  const char* text = std::getenv("ORVANE_E2E_CONFIG");
  boost::system::error_code error;
  json::value config = json::parse(text != nullptr ? text : "{}", error);
  return error ? json::value(json::object()) : config;
}

void open_window(orvane::Call& call) {
  orvane::WindowSpec window_spec;
  window_spec.label = string_member(call, "label");
  window_spec.page = string_member(call, "page");
  window_spec.inner_size = {640, 480};
  auto opened = call.app->build_window(window_spec);
  if (!opened) return call.responder.answer(opened.error());
  call.responder.answer(json::value(nullptr));
}

bool client_handler(orvane::Call& call) {
  if (call.name == "e2e_config") {
    call.responder.answer(configuration());
    return true;
  }
  if (call.name == "e2e_step") {
    print_line(
        {{"type", "step"}, {"window", call.window_label}, {"name", string_member(call, "name")}});
    call.responder.answer(json::value(nullptr));
    return true;
  }
  if (call.name == "e2e_report") {
    print_line({{"type", "report"}, {"window", call.window_label}, {"value", payload_of(call)}});
    call.responder.answer(json::value(nullptr));
    return true;
  }
  if (call.name == "e2e_open_window") {
    open_window(call);
    return true;
  }
  const bool bytes = std::holds_alternative<orvane::Bytes>(call.payload);
  print_line({{"type", "call"},
              {"window", call.window_label},
              {"name", call.name},
              {"args", bytes ? json::value("<bytes>") : payload_of(call)},
              {"atMs", monotonic_ms()}});
  return orvane::dispatch_command(call);
}

bool client_grants(std::string_view label, std::string_view key) {
  const bool main_window = label == "main" || label.starts_with("main-");
  return main_window && (key == "plugin:window|close" || key == "plugin:event|emit");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: orvane-e2e-client-host PAGES-FOLDER\n";
    return 2;
  }
  orvane::gtk::GtkBackend backend{std::string(orvane::embedded::bridge_bundle())};
  auto options = orvane::default_run_options(orvane::ExecutableResources{
      orvane::embedded::window_icon_png(), orvane::config::embedded_asset_table()});
  options.page_source = std::make_shared<orvane::FolderPageSource>(argv[1]);
  options.invoke_handler = &client_handler;
  options.plugin_permission = &client_grants;
  const int status = orvane::run_application(backend, std::move(options), stderr);
  std::cout.flush();
  std::fflush(stderr);
  _exit(status);
}
