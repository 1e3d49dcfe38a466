// The import connectors under the website's /api/integrations/<provider>: which workspaces
// an account connected (GET, DELETE), the provider's OAuth round trip (/start and the return,
// /callback), and bringing one page or message in (/search, /preview, /save). Each provider
// is a Connector; what they share (the account, the stored tokens, the previews, the save
// through push_documents) is here.
#pragma once

#include <boost/json.hpp>
#include <functional>
#include <string>

#include "http_server.hpp"
#include "outcome.hpp"
#include "service_config.hpp"
#include "service_context.hpp"

namespace orvane::service {

inline constexpr std::string_view kIntegrationsPrefix = "/api/integrations/";
inline constexpr int64_t kPreviewLifetimeMs = 15 * 60 * 1000;
inline constexpr int64_t kConnectStateMs = 10 * 60 * 1000;
inline constexpr size_t kMostImportBytes = 1024 * 1024;

// What the provider's token exchange answers.
struct ConnectedAccount {
  std::string workspace_id;
  std::string workspace_name;
  std::string user_id;  // the provider's user (Slack)
  std::string token;
};

struct PreviewContent {
  std::string title;
  std::string markdown;
  int message_count = -1;  // Slack: how many messages it holds
  bool truncated = false;  // Slack: the thread had more than we read
};

// The refusals both connectors answer, by code (the pages word them).
ApiError import_refusal(int status, const std::string& code, const std::string& message);

struct Connector {
  std::string name;           // "notion", "slack"
  std::string workspace_key;  // the request field naming the workspace
  const ConnectorSettings* settings = nullptr;
  std::function<std::string(const std::string& state, const std::string& redirect)> authorize_url;
  std::function<Outcome<ConnectedAccount>(const std::string& code, const std::string& redirect)>
      exchange;
  std::function<bool(const std::string& token)> revoke;  // true when the provider confirmed
  std::function<Outcome<PreviewContent>(const std::string& token, const boost::json::object&)>
      preview;
  // Only where the provider has one (Notion).
  std::function<Outcome<boost::json::value>(const std::string& token, const boost::json::object&)>
      search;
  // One workspace of GET's answer.
  std::function<boost::json::object(const std::string& id, const std::string& name,
                                    const std::string& user, bool reconnect)>
      workspace_json;
};

Connector notion_connector(const ConnectorSettings& settings);
Connector slack_connector(const ConnectorSettings& settings);

// `rest` is what follows /api/integrations/.
HttpResponse handle_integration_request(ServiceContext& context, const HttpRequest& request,
                                        const std::string& rest);

}  // namespace orvane::service
