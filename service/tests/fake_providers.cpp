#include "fake_providers.hpp"

#include "provider_http.hpp"

namespace orvane::service::testing {

namespace json = boost::json;

namespace {

HttpResponse json_reply(int status, const json::value& value) {
  return HttpResponse{status, "application/json", {}, json::serialize(value)};
}

HttpResponse notion_error(int status, const char* code) {
  return json_reply(status,
                    {{"object", "error"}, {"status", status}, {"code", code}, {"message", code}});
}

std::unique_ptr<HttpListener> listen(const std::function<HttpResponse(const HttpRequest&)>& h) {
  ListenerOptions options;
  auto listener = HttpListener::start(options, h);
  return listener ? std::move(*listener) : nullptr;
}

}  // namespace

std::string FakeNotion::origin() const {
  return "http://127.0.0.1:" + std::to_string(listener->port());
}

void FakeNotion::start() {
  listener = listen([this](const HttpRequest& r) { return handle(r); });
}

HttpResponse FakeNotion::handle(const HttpRequest& request) {
  std::lock_guard lock(mutex);
  std::string basic = basic_authorization(client_id, client_secret);
  if (request.path == "/v1/oauth/token" && request.method == "POST") {
    auto body = json::parse(request.body);
    if (request.header("authorization") != basic || body.at("code") != code.c_str() ||
        body.at("grant_type") != "authorization_code") {
      return notion_error(400, "invalid_grant");
    }
    return json_reply(200, {{"access_token", token},
                            {"token_type", "bearer"},
                            {"bot_id", "bot-1"},
                            {"workspace_id", "ws-1"},
                            {"workspace_name", "Team Space"}});
  }
  if (request.path == "/v1/oauth/revoke" && request.method == "POST") {
    if (request.header("authorization") != basic) return notion_error(401, "unauthorized");
    ++revocations;
    if (revocation_fails) return notion_error(500, "internal_server_error");
    return json_reply(200, json::object());
  }
  if (busy) return notion_error(429, "rate_limited");
  if (request.header("authorization") != "Bearer " + token || token_revoked) {
    return notion_error(401, "unauthorized");
  }
  if (request.header("notion-version").empty()) return notion_error(400, "missing_version");
  if (request.path == "/v1/search" && request.method == "POST") {
    auto body = json::parse(request.body);
    json::array results;
    for (const auto& [id, page] : pages) results.push_back(page);
    return json_reply(
        200,
        {{"object", "list"}, {"results", results}, {"next_cursor", nullptr}, {"has_more", false}});
  }
  const std::string pages_prefix = "/v1/pages/";
  if (request.path.starts_with(pages_prefix)) {
    auto found = pages.find(request.path.substr(pages_prefix.size()));
    if (found == pages.end()) return notion_error(404, "object_not_found");
    return json_reply(200, found->second);
  }
  const std::string blocks_prefix = "/v1/blocks/";
  if (request.path.starts_with(blocks_prefix) && request.path.ends_with("/children")) {
    std::string id = request.path.substr(blocks_prefix.size());
    id = id.substr(0, id.size() - std::string("/children").size());
    auto found = children.find(id);
    if (found == children.end()) return notion_error(404, "object_not_found");
    size_t start = std::stoul(request.query_value("start_cursor").value_or("0"));
    size_t end = std::min(found->second.size(), start + per_answer);
    json::array batch(found->second.begin() + static_cast<long>(start),
                      found->second.begin() + static_cast<long>(end));
    bool more = end < found->second.size();
    return json_reply(200, {{"object", "list"},
                            {"results", batch},
                            {"has_more", more},
                            {"next_cursor", more ? json::value(std::to_string(end)) : nullptr}});
  }
  return notion_error(404, "invalid_request_url");
}

std::string FakeSlack::origin() const {
  return "http://127.0.0.1:" + std::to_string(listener->port()) + "/api";
}

void FakeSlack::start() {
  listener = listen([this](const HttpRequest& r) { return handle(r); });
}

HttpResponse FakeSlack::handle(const HttpRequest& request) {
  std::lock_guard lock(mutex);
  auto refuse = [](const char* error) {
    return json_reply(200, {{"ok", false}, {"error", error}});
  };
  if (request.path == "/api/oauth.v2.access" && request.method == "POST") {
    if (request.header("authorization") != basic_authorization(client_id, client_secret) ||
        request.body.find("code=" + code) == std::string::npos) {
      return refuse("invalid_code");
    }
    return json_reply(200, {{"ok", true},
                            {"app_id", "A1"},
                            {"authed_user",
                             {{"id", "U1"},
                              {"scope", "channels:history"},
                              {"access_token", token},
                              {"token_type", "user"}}},
                            {"team", {{"id", "T1"}, {"name", "Acme"}}}});
  }
  if (busy) {
    HttpResponse limited = json_reply(429, {{"ok", false}, {"error", "ratelimited"}});
    limited.headers.emplace_back("Retry-After", "30");
    return limited;
  }
  if (request.header("authorization") != "Bearer " + token) return refuse("invalid_auth");
  if (request.path == "/api/auth.revoke") {
    if (revocation_fails) return refuse("internal_error");
    return json_reply(200, {{"ok", true}, {"revoked", true}});
  }
  if (request.path == "/api/conversations.info") {
    auto found = channels.find(request.query_value("channel").value_or(""));
    if (found == channels.end()) return refuse("channel_not_found");
    return json_reply(200, {{"ok", true}, {"channel", found->second}});
  }
  if (request.path == "/api/conversations.replies") {
    std::string key =
        request.query_value("channel").value_or("") + "/" + request.query_value("ts").value_or("");
    auto found = threads.find(key);
    if (found == threads.end()) return refuse("thread_not_found");
    size_t start = std::stoul(request.query_value("cursor").value_or("0"));
    size_t end = std::min(found->second.size(), start + 100);
    json::array batch(found->second.begin() + static_cast<long>(start),
                      found->second.begin() + static_cast<long>(end));
    bool more = end < found->second.size();
    return json_reply(200, {{"ok", true},
                            {"messages", batch},
                            {"has_more", more},
                            {"response_metadata",
                             {{"next_cursor", more ? std::to_string(end) : std::string()}}}});
  }
  return refuse("unknown_method");
}

}  // namespace orvane::service::testing
