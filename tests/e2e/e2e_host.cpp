// The application as the end-to-end tests run it: the real start-up, backend, bridge and
// dispatcher, serving a test page set, with a few test commands beside the real ones:
//   e2e_config   -> {"vault": $ORVANE_E2E_VAULT, "shortcut": $ORVANE_E2E_SHORTCUT or null}
//   e2e_report   prints {"type":"report","value":ARGS} on stdout
//   e2e_emit     emits ARGS.event with ARGS.payload to every window, from another thread
//   e2e_foreign  opens a webview of another origin whose page calls vault_write with the
//                real key; its document title is printed as {"type":"foreign","title":...}
// It prints {"type":"key","key":...} when the application is built, and grants the window
// `main` the plugin commands window|close, window|destroy, window|inner_size, event|listen,
// dialog|message and notification|notify only, the window `capture` window|close only.
//
// With --embedded it serves the application's own embedded pages under the real access
// tables instead, and runs the script CHECKS in the main window's page each time it has loaded.
//
// usage: orvane-e2e-host PAGES-FOLDER
//        orvane-e2e-host --embedded CHECKS
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <boost/json.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <thread>

#include "config/embedded_assets.hpp"
#include "lib/dispatch.hpp"
#include "lib/run.hpp"
#include "lib/setup_app.hpp"
#include "platform/app/app_handle.hpp"
#include "platform/gtk/embedded.hpp"
#include "platform/gtk/gtk_app.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "support/folder_page_source.hpp"

namespace {

namespace json = boost::json;

std::mutex print_mutex;
std::string invoke_key;

void print_line(const json::object& line) {
  std::lock_guard lock(print_mutex);
  std::cout << json::serialize(line) << std::endl;
}

class KeyPrintingBackend : public orvane::Backend {
 public:
  explicit KeyPrintingBackend(orvane::Backend& inner) : inner_(inner) {}
  orvane::Result<std::unique_ptr<orvane::Application>> build(
      orvane::AppDefinition definition) override {
    invoke_key = definition.invoke_key;
    print_line({{"type", "key"}, {"key", definition.invoke_key}});
    return inner_.build(std::move(definition));
  }

 private:
  orvane::Backend& inner_;
};

const json::value& argument(const orvane::Call& call, std::string_view key) {
  static const json::value null_value;
  const auto* payload = std::get_if<json::value>(&call.payload);
  if (payload == nullptr || !payload->is_object()) return null_value;
  const json::value* found = payload->get_object().if_contains(key);
  return found ? *found : null_value;
}

void on_foreign_title(GObject* view, GParamSpec*, gpointer) {
  const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
  if (title != nullptr && std::string_view(title).starts_with("done:")) {
    print_line({{"type", "foreign"}, {"title", title}});
  }
}

void open_foreign_page(orvane::AppHandle& app) {
  auto* gtk_app = dynamic_cast<orvane::gtk::GtkApp*>(&app);
  if (gtk_app == nullptr) std::abort();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", gtk_app->web_context(), nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "notify::title", G_CALLBACK(&on_foreign_title), nullptr);
  const char* vault = std::getenv("ORVANE_E2E_VAULT");
  json::object boot{{"key", invoke_key}, {"vault", vault ? vault : ""}};
  std::string html =
      "<!doctype html><title>foreign</title><script>\n"
      "const boot = " +
      json::serialize(boot) +
      ";\n"
      "fetch('orvane://localhost/__orvane_ipc/vault_write', {method: 'POST',\n"
      "  headers: {'Content-Type': 'application/json', 'Orvane-Invoke-Key': boot.key},\n"
      "  body: JSON.stringify({vault: boot.vault, path: 'foreign.md', markdown: 'from "
      "elsewhere'})})\n"
      "  .then(async r => { document.title = 'done:' + r.status + ':' + await r.text(); })\n"
      "  .catch(e => { document.title = 'done:failed:' + e; });\n"
      "</script>";
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), "https://elsewhere.invalid/");
  gtk_widget_show_all(window);
}

bool e2e_handler(orvane::Call& call) {
  if (call.name == "e2e_config") {
    const char* vault = std::getenv("ORVANE_E2E_VAULT");
    const char* shortcut = std::getenv("ORVANE_E2E_SHORTCUT");
    call.responder.answer(json::value(
        json::object{{"vault", vault ? vault : ""},
                     {"shortcut", shortcut ? json::value(shortcut) : json::value(nullptr)}}));
    return true;
  }
  if (call.name == "e2e_report") {
    const auto* payload = std::get_if<json::value>(&call.payload);
    print_line({{"type", "report"}, {"value", payload ? *payload : json::value(nullptr)}});
    call.responder.answer(json::value(nullptr));
    return true;
  }
  if (call.name == "e2e_emit") {
    const json::value event = argument(call, "event");
    const json::value payload = argument(call, "payload");
    orvane::AppHandle* app = call.app;
    // From a worker, as the watcher will: delivery must reach the main thread by itself.
    std::thread([app, event, payload] {
      app->emit(json::value_to<std::string>(event), payload);
    }).detach();
    call.responder.answer(json::value(nullptr));
    return true;
  }
  if (call.name == "e2e_foreign") {
    open_foreign_page(*call.app);
    call.responder.answer(json::value(nullptr));
    return true;
  }
  return orvane::dispatch_command(call);
}

bool e2e_grants(std::string_view label, std::string_view key) {
  if (label == "capture") return key == "plugin:window|close";
  return label == "main" && (key == "plugin:window|close" || key == "plugin:window|destroy" ||
                             key == "plugin:window|inner_size" || key == "plugin:event|listen" ||
                             key == "plugin:dialog|message" || key == "plugin:notification|notify");
}

std::string checks_script;

void on_main_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_evaluate_javascript(view, checks_script.c_str(),
                                      static_cast<gssize>(checks_script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// The application's own set-up, then the checks hooked to the main window's page.
orvane::Result<void> setup_with_checks(orvane::AppHandle& app) {
  auto done = orvane::setup_app(app);
  if (!done) return done;
  auto window = std::dynamic_pointer_cast<orvane::gtk::GtkWebWindow>(app.get_window("main"));
  if (!window) return orvane::fail("no window main to check");
  g_signal_connect(window->web_view(), "load-changed", G_CALLBACK(&on_main_loaded), nullptr);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const bool embedded = argc == 3 && std::string_view(argv[1]) == "--embedded";
  if (argc != 2 && !embedded) {
    std::cerr << "usage: orvane-e2e-host PAGES-FOLDER | --embedded CHECKS\n";
    return 2;
  }
  orvane::gtk::GtkBackend gtk_backend{std::string(orvane::embedded::bridge_bundle())};
  KeyPrintingBackend backend(gtk_backend);
  auto options = orvane::default_run_options(orvane::ExecutableResources{
      orvane::embedded::window_icon_png(), orvane::config::embedded_asset_table()});
  options.invoke_handler = &e2e_handler;
  if (embedded) {
    std::ifstream file(argv[2]);
    checks_script.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (checks_script.empty()) {
      std::cerr << "no checks in " << argv[2] << "\n";
      return 2;
    }
    options.setup = &setup_with_checks;
  } else {
    options.page_source = std::make_shared<orvane::FolderPageSource>(argv[1]);
    options.plugin_permission = &e2e_grants;
  }
  const int status = orvane::run_application(backend, std::move(options), stderr);
  std::cout.flush();
  std::fflush(stderr);
  _exit(status);
}
