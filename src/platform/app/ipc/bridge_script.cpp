/*
 * Builds the page-side scripts: the bridge bundle wrapped in a function that is called with this
 * window's boot record, and a body that passes an event to the bridge's registered entry.
 */
#include "platform/app/ipc/bridge_script.hpp"

#include <boost/json.hpp>

#include "platform/app/ipc/app_origin.hpp"

namespace orvane {

std::string bridge_user_script(std::string_view bundle, std::string_view invoke_key,
                               std::string_view window_label, const boost::json::value& service) {
  boost::json::object boot;
  boot["key"] = invoke_key;
  boot["label"] = window_label;
  boot["origin"] = kAppOrigin;
  boot["ipc"] = std::string(kAppOrigin) + kIpcPathPrefix;
  boot["eventSymbol"] = kEventEntrySymbol;
  boot["keyHeader"] = kInvokeKeyHeader;
  boot["sharedAnswerSymbol"] = kSharedAnswerEntrySymbol;
  boot["sharedAnswerHeader"] = kSharedAnswerHeader;
  boot["service"] = service;
  // The bundle is the body of an immediately called function whose one parameter, __ORVANE_BOOT__,
  // receives the serialized boot object.
  std::string script = "(function (__ORVANE_BOOT__) {\n";
  script += bundle;
  script += "\n})(";
  script += boost::json::serialize(boot);
  script += ");\n";
  return script;
}

std::string event_delivery_body() {
  std::string body = "const bridge = window.__ORVANE__;\n";
  body += "const entry = bridge && bridge[Symbol.for(";
  // The symbol name goes in as a JSON string literal, which is also a valid JavaScript string, so
  // Symbol.for gets it quoted and escaped.
  body += boost::json::serialize(boost::json::value(kEventEntrySymbol));
  body += ")];\n";
  body += "if (typeof entry === \"function\") entry(event, payload);\n";
  return body;
}

}  // namespace orvane
