// Notion: the public integration's OAuth (authorize, token, revoke) and the pages shared with
// it (search, a page's title and blocks), through Notion's documented JSON API.
#include <boost/json.hpp>

#include "integrations.hpp"
#include "notion_markdown.hpp"
#include "provider_http.hpp"
#include "text.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

constexpr const char* kAuthorize = "https://api.notion.com/v1/oauth/authorize";
// Sent as the Notion-Version header on every call, including the token exchange and the revoke.
constexpr const char* kNotionVersion = "2022-06-28";
// Compared with query.size(), so the count is in bytes of the UTF-8 text.
constexpr size_t kMostQuery = 80;
constexpr const char* kBadLink = "Choose a Notion page or paste its page link";
constexpr const char* kUnavailable = "That page was not shared, or it is no longer available";
constexpr const char* kRateLimited = "Notion is busy";
constexpr const char* kReconnect = "Reconnect Notion to continue";
constexpr const char* kFailed = "The Notion request could not be completed";
constexpr const char* kQueryTooLong = "A search holds at most 80 characters";

// A Notion answer that is not a success, as our refusal.
ApiError notion_refusal(const ProviderReply& reply) {
  if (reply.status == 401) return import_refusal(409, "reconnect_required", kReconnect);
  if (reply.status == 403 || reply.status == 404) {
    return import_refusal(404, "page_unavailable", kUnavailable);
  }
  if (reply.status == 429) {
    auto refusal = import_refusal(429, "rate_limited", kRateLimited);
    refusal.details = reply.retry_after;
    return refusal;
  }
  return import_refusal(502, "provider_failed", kFailed);
}

// Adds the bearer token, version and content type. A failed call or a body that is not a JSON
// object becomes 502, and any non-200 status goes through notion_refusal. Callers may therefore
// call as_object() on any success.
Outcome<json::value> notion_json(const ConnectorSettings& settings, const std::string& token,
                                 const std::string& method, const std::string& path,
                                 const std::string& body = "") {
  ProviderRequest request{method,
                          settings.api + path,
                          {{"Authorization", "Bearer " + token},
                           {"Notion-Version", kNotionVersion},
                           {"Content-Type", "application/json"}},
                          body};
  auto reply = provider_call(request);
  if (!reply) return import_refusal(502, "provider_failed", kFailed);
  if (reply->status != 200) return notion_refusal(*reply);
  boost::system::error_code ec;
  auto value = json::parse(reply->body, ec);
  if (ec || !value.is_object()) return import_refusal(502, "provider_failed", kFailed);
  return value;
}

// Takes the first property whose type is "title" and joins the plain_text of its parts. It answers
// "" when there is none, and callers turn that into "Untitled".
std::string page_title(const json::value& page) {
  if (!page.is_object() || !page.as_object().contains("properties")) return {};
  const auto& properties = page.at("properties");
  if (!properties.is_object()) return {};
  for (const auto& property : properties.as_object()) {
    const auto& p = property.value();
    if (p.is_object() && p.as_object().contains("type") && p.at("type") == "title" &&
        p.as_object().contains("title")) {
      std::string title;
      for (const auto& part : p.at("title").as_array()) {
        if (part.is_object() && part.as_object().contains("plain_text") &&
            part.at("plain_text").is_string()) {
          title += std::string(part.at("plain_text").as_string());
        }
      }
      return title;
    }
  }
  return {};
}

}  // namespace

// The lambdas hold settings by reference, as does c.settings, so the settings object must outlive
// the returned Connector.
Connector notion_connector(const ConnectorSettings& settings) {
  Connector c;
  c.name = "notion";
  c.workspace_key = "workspaceId";
  c.settings = &settings;
  // Every value in the query string is percent-encoded; owner=user is fixed.
  c.authorize_url = [&settings](const std::string& state, const std::string& redirect) {
    return std::string(kAuthorize) + "?client_id=" + percent_encode(settings.client_id) +
           "&response_type=code&owner=user&redirect_uri=" + percent_encode(redirect) +
           "&state=" + percent_encode(state);
  };
  // The code is exchanged using Basic authorization built from the client id and secret. Any
  // failure here is a plain 502, without notion_refusal's mapping. workspace_id must be present,
  // but if it is not a string it becomes "".
  c.exchange = [&settings](const std::string& code,
                           const std::string& redirect) -> Outcome<ConnectedAccount> {
    json::object body{
        {"grant_type", "authorization_code"}, {"code", code}, {"redirect_uri", redirect}};
    auto reply = provider_call(
        {"POST",
         settings.api + "/v1/oauth/token",
         {{"Authorization", basic_authorization(settings.client_id, settings.client_secret)},
          {"Content-Type", "application/json"},
          {"Notion-Version", kNotionVersion}},
         json::serialize(body)});
    if (!reply || reply->status != 200) return import_refusal(502, "provider_failed", kFailed);
    boost::system::error_code ec;
    auto value = json::parse(reply->body, ec);
    if (ec || !value.is_object() || !value.as_object().contains("access_token") ||
        !value.at("access_token").is_string() || !value.as_object().contains("workspace_id")) {
      return import_refusal(502, "provider_failed", kFailed);
    }
    const auto& o = value.as_object();
    auto text = [&](const char* key) {
      return o.contains(key) && o.at(key).is_string() ? std::string(o.at(key).as_string()) : "";
    };
    return ConnectedAccount{text("workspace_id"), text("workspace_name"), "", text("access_token")};
  };
  // Answers true only on status 200; callers get no reason for a failure.
  c.revoke = [&settings](const std::string& token) {
    auto reply = provider_call(
        {"POST",
         settings.api + "/v1/oauth/revoke",
         {{"Authorization", basic_authorization(settings.client_id, settings.client_secret)},
          {"Content-Type", "application/json"},
          {"Notion-Version", kNotionVersion}},
         json::serialize(json::object{{"token", token}})});
    return reply && reply->status == 200;
  };
  // A missing or non-string query is sent as "". Results are filtered to pages, twenty at a time,
  // and a string cursor is passed on as start_cursor.
  c.search = [&settings](const std::string& token,
                         const json::object& request) -> Outcome<json::value> {
    std::string query = request.contains("query") && request.at("query").is_string()
                            ? std::string(request.at("query").as_string())
                            : "";
    if (query.size() > kMostQuery) return import_refusal(400, "validation_failed", kQueryTooLong);
    json::object body{{"query", query},
                      {"filter", {{"property", "object"}, {"value", "page"}}},
                      {"page_size", 20}};
    if (request.contains("cursor") && request.at("cursor").is_string()) {
      body["start_cursor"] = request.at("cursor");
    }
    auto found = notion_json(settings, token, "POST", "/v1/search", json::serialize(body));
    if (!found) return found.error();
    json::array pages;
    if (found->as_object().contains("results") && found->at("results").is_array()) {
      for (const auto& page : found->at("results").as_array()) {
        // Results without an id are skipped. A page with no url gets "".
        if (!page.is_object() || !page.as_object().contains("id")) continue;
        std::string title = page_title(page);
        pages.push_back({{"id", page.at("id")},
                         {"title", title.empty() ? "Untitled" : title},
                         {"url", page.as_object().contains("url") ? page.at("url") : ""}});
      }
    }
    // nextCursor stays JSON null when Notion gives no string cursor, which marks the last page of
    // results.
    json::value next = nullptr;
    if (found->as_object().contains("next_cursor") && found->at("next_cursor").is_string()) {
      next = found->at("next_cursor");
    }
    return json::value({{"pages", std::move(pages)}, {"nextCursor", next}});
  };
  c.preview = [&settings](const std::string& token,
                          const json::object& request) -> Outcome<PreviewContent> {
    std::string link = request.contains("page") && request.at("page").is_string()
                           ? std::string(request.at("page").as_string())
                           : "";
    std::string id = notion_page_id(link);
    // A link that yields no page id is refused before any call to Notion.
    if (id.empty()) return import_refusal(400, "bad_link", kBadLink);
    // The page is fetched first, so an unshared page is refused with 404 before any of its blocks
    // are read.
    auto page = notion_json(settings, token, "GET", "/v1/pages/" + id);
    if (!page) return page.error();
    // Reads every child of one block, 100 per request, following next_cursor until it runs out.
    NotionChildren children = [&](const std::string& block) -> Outcome<json::array> {
      json::array all;
      std::string cursor;
      do {
        std::string path = "/v1/blocks/" + percent_encode(block) + "/children?page_size=100";
        if (!cursor.empty()) path += "&start_cursor=" + percent_encode(cursor);
        auto batch = notion_json(settings, token, "GET", path);
        if (!batch) return batch.error();
        const auto& o = batch->as_object();
        if (o.contains("results") && o.at("results").is_array()) {
          for (const auto& b : o.at("results").as_array()) all.push_back(b);
        }
        // Past the bound the page is refused anyway; no need to read the rest.
        if (all.size() > kMostNotionBlocks) break;
        // The loop continues only when has_more is a true boolean and next_cursor is a string;
        // anything else ends it.
        bool more =
            o.contains("has_more") && o.at("has_more").is_bool() && o.at("has_more").as_bool();
        cursor = more && o.contains("next_cursor") && o.at("next_cursor").is_string()
                     ? std::string(o.at("next_cursor").as_string())
                     : "";
      } while (!cursor.empty());
      return all;
    };
    // Converts the page to markdown, limited to kMostImportBytes, with children supplying each
    // block's child list.
    auto markdown = notion_page_markdown(id, children, kMostImportBytes);
    if (!markdown) return markdown.error();
    std::string title = page_title(*page);
    return PreviewContent{title.empty() ? "Untitled" : title, *markdown};
  };
  // The third argument is unused; the JSON carries only id, name and the reconnect flag.
  c.workspace_json = [](const std::string& id, const std::string& name, const std::string&,
                        bool reconnect) {
    return json::object{
        {"workspaceId", id}, {"workspaceName", name}, {"reconnectRequired", reconnect}};
  };
  return c;
}

}  // namespace orvane::service
