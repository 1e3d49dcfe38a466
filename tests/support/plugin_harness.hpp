// The application's plugins on a fake app, judged by the real access tables, called as a
// page in a window of a given label calls them, with the fake desktop services installed.
#pragma once

#include <boost/json/object.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/ipc/call_router.hpp"
#include "platform/app/plugins/builtin_plugins.hpp"
#include "platform/fake/fake_app.hpp"
#include "platform/fake/fake_services.hpp"

namespace orvane::testing {

class PluginHarness {
 public:
  // Windows with these labels, none of them focused; the plugins set up with these settings
  // (by default an updater entry that passes the settings check).
  explicit PluginHarness(std::vector<std::string> labels = {"main"},
                         UpdaterPluginOverrides overrides = {},
                         boost::json::object plugin_settings = default_settings());

  static boost::json::object default_settings();

  fake::FakeApp& app() { return *app_; }
  fake::FakeServices& services() { return services_; }

  // The answer as call_helpers' text_of gives it ("error:..." or the JSON text).
  std::string call(const std::string& command, const std::string& json,
                   const std::string& label = "main");

 private:
  std::shared_ptr<fake::FakeApp> app_;
  fake::FakeServices services_;
  std::unique_ptr<CallRouter> router_;
};

}  // namespace orvane::testing
