#include <boost/json/value.hpp>
#include <memory>

#include "platform/app/app_handle.hpp"
#include "platform/app/plugins/builtin_plugins.hpp"
#include "platform/app/plugins/outside_links.hpp"
#include "platform/app/plugins/plugin_args.hpp"

namespace orvane {

namespace {

void open_outside(Call& call) {
  auto path = PluginArgs(call).string("path");
  if (!path) return call.responder.answer(path.error());
  auto url = checked_outside_url(*path);
  if (!url) return call.responder.answer(url.error());
  auto opener = call.app->state<UrlOpener>();
  if (!opener) return call.responder.answer(CommandError(kNotSupportedText));
  auto responder = std::make_shared<Responder>(std::move(call.responder));
  opener->open(call.window_label, std::move(*url), [responder](Result<void> opened) {
    if (!opened) return responder->answer(opened.error());
    responder->answer(boost::json::value(nullptr));
  });
}

void handle_shell(Call& call) {
  if (call.name == "open") return open_outside(call);
  // The grant and its scope stay as data, but a page gets no way to start a program: with
  // any arguments accepted, pandoc's filters would run code of the page's choosing.
  if (call.name == "execute") return call.responder.answer(CommandError(kShellExecuteRefusedText));
  call.responder.answer(CommandError(kNotSupportedText));
}

}  // namespace

Plugin shell_plugin() {
  Plugin plugin = unsupported_plugin("shell");
  plugin.handle = &handle_shell;
  return plugin;
}

}  // namespace orvane
