/*
 * Checks judge_navigation's verdict for combinations of URL, new-window request and user gesture,
 * and the bridge user script built from a bundle, an invoke key, a window label and a service
 * record. The navigation table states the rules as data: app-origin, about:blank and blob pages
 * stay in the window, https, mailto and tel open outside with a gesture, https also opens outside
 * as a new window without one, and everything else is refused.
 */
#include "platform/app/ui/navigation.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "platform/app/ipc/bridge_script.hpp"

namespace orvane {
namespace {

TEST(Navigation, StaysOnTheAppOriginAndSendsKnownLinksOutside) {
  using V = NavigationVerdict;
  struct Case {
    const char* url;
    bool new_window;
    bool gesture;
    V verdict;
  };
  // The cases pin edge cases: an uppercase HTTP scheme still counts as https, a host that only
  // starts with localhost is refused, and a new-window request for the app origin itself is
  // refused.
  const Case cases[] = {
      {"orvane://localhost/app/notes.html", false, false, V::allow},
      {"orvane://localhost/index.html", false, true, V::allow},
      {"about:blank", false, false, V::allow},
      {"blob:orvane://localhost/1234", false, false, V::allow},
      {"https://example.com/", false, true, V::open_outside},
      {"HTTP://example.com/", false, true, V::open_outside},
      {"mailto:someone@example.com", false, true, V::open_outside},
      {"tel:+100", false, true, V::open_outside},
      {"https://example.com/", false, false, V::refuse},  // a page cannot leave by itself
      {"file:///etc/passwd", false, true, V::refuse},
      {"orvane://localhost.evil/", false, true, V::refuse},
      {"javascript:alert(1)", false, true, V::refuse},
      {"ftp://example.com/", false, true, V::refuse},
      {"https://example.com/", true, false, V::open_outside},
      {"orvane://localhost/index.html", true, true, V::refuse},
      {"file:///tmp/x", true, true, V::refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judge_navigation(c.url, c.new_window, c.gesture), c.verdict)
        << c.url << " new_window=" << c.new_window << " gesture=" << c.gesture;
  }
}

TEST(BridgeScript, CarriesTheBootRecordAsJsonAroundTheBundle) {
  const std::string script =
      bridge_user_script("install(__ORVANE_BOOT__);", "a\"b\\c<>()[]{}@%$#", "main-1",
                         boost::json::object{{"serviceUrl", "http://127.0.0.1:1/</script>"}});
  // The bundle is wrapped in a function whose parameter is __ORVANE_BOOT__ and which is called at
  // once with the boot record object, so the bundle sees the record under that name.
  EXPECT_TRUE(script.starts_with("(function (__ORVANE_BOOT__) {\ninstall(__ORVANE_BOOT__);\n})({"));
  // The key holds a quote, a backslash and brackets; finding it JSON-escaped shows the record is
  // serialized as JSON, not pasted into the script.
  EXPECT_NE(script.find(R"("key":"a\"b\\c<>()[]{}@%$#")"), std::string::npos) << script;
  EXPECT_NE(script.find(R"("label":"main-1")"), std::string::npos);
  EXPECT_NE(script.find(R"("ipc":"orvane://localhost/__orvane_ipc/")"), std::string::npos);
  EXPECT_NE(script.find(R"("keyHeader":"Orvane-Invoke-Key")"), std::string::npos);
  // The service object appears as given, its </script> text unchanged.
  EXPECT_NE(script.find(R"("service":{"serviceUrl":"http://127.0.0.1:1/</script>"})"),
            std::string::npos)
      << script;
  // An empty bundle is accepted, and a null service record becomes JSON null.
  EXPECT_NE(bridge_user_script("", "k", "main", nullptr).find(R"("service":null)"),
            std::string::npos);
  // The event delivery code refers to the registry symbol orvane.bridge.event.
  EXPECT_NE(event_delivery_body().find(R"(Symbol.for("orvane.bridge.event"))"), std::string::npos);
}

}  // namespace
}  // namespace orvane
