// Slack: a user token through Slack's OAuth v2 (authorize, oauth.v2.access, auth.revoke) and
// one message or thread of a public channel (conversations.info, conversations.replies),
// through Slack's documented Web API.
#include <boost/json.hpp>
#include <cctype>
#include <ctime>
#include <optional>

#include "integrations.hpp"
#include "provider_http.hpp"
#include "text.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

// Slack's v2 authorize page. The user_scope parameter below asks for a user token, not a bot
// token.
constexpr const char* kAuthorize = "https://slack.com/oauth/v2/authorize";
// Read access to public channels only, in line with the 'C' channel check in preview.
constexpr const char* kUserScopes = "channels:history,channels:read";
// A thread keeps at most this many messages. Paging stops once more than this have arrived, and
// the surplus is cut.
constexpr size_t kMostMessages = 200;
constexpr const char* kBadLink = "Use a message link from a public Slack channel";
constexpr const char* kRateLimited = "Slack is rate limiting this request";
constexpr const char* kReconnect = "Reconnect Slack to continue";
constexpr const char* kFailed = "The Slack request could not be completed";
constexpr const char* kTooLarge = "This thread is too large to save as one note";

// Exact, case-sensitive comparison against each listed code.
bool one_of(const std::string& text, std::initializer_list<const char*> options) {
  for (const char* o : options) {
    if (text == o) return true;
  }
  return false;
}

// Empty when value is not an object, lacks key, or holds a non-string there. Callers treat empty
// as absent.
std::string field(const json::value& value, const char* key) {
  if (!value.is_object()) return {};
  const auto* v = value.as_object().if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// A Web API method's answer: its JSON when `ok`, else our refusal for its `error`.
Outcome<json::value> slack_call(const ConnectorSettings& settings, const std::string& token,
                                const std::string& method, const std::string& query) {
  // Every Web API method is sent as a GET, with the user token as a bearer header and its
  // parameters in the query. An empty query leaves a bare trailing '?'.
  auto reply = provider_call({"GET",
                              settings.api + "/" + method + "?" + query,
                              {{"Authorization", "Bearer " + token}},
                              ""});
  // No reply at all is a provider failure (502).
  if (!reply) return import_refusal(502, "provider_failed", kFailed);
  // An HTTP 429 is checked before parsing, so a throttled reply is answered whatever its body. The
  // refusal's details carry retry_after.
  if (reply->status == 429) {
    auto refusal = import_refusal(429, "rate_limited", kRateLimited);
    refusal.details = reply->retry_after;
    return refusal;
  }
  boost::system::error_code ec;
  auto value = json::parse(reply->body, ec);
  // Any other non-200 status, an unparsable body or a non-object body all count as a provider
  // failure.
  if (ec || !value.is_object() || reply->status != 200) {
    return import_refusal(502, "provider_failed", kFailed);
  }
  const auto* ok = value.as_object().if_contains("ok");
  // Slack reports method errors with HTTP 200 and ok:false, so success needs ok to be the boolean
  // true.
  if (ok && ok->is_bool() && ok->as_bool()) return value;
  std::string error = field(value, "error");
  // Token and scope problems become 409 reconnect_required, so the user is asked to connect again
  // rather than fix the link.
  if (one_of(error, {"invalid_auth", "not_authed", "token_revoked", "token_expired",
                     "account_inactive", "missing_scope"})) {
    return import_refusal(409, "reconnect_required", kReconnect);
  }
  // Errors about the channel or the message itself are put down to the link.
  if (one_of(error, {"channel_not_found", "not_in_channel", "thread_not_found", "message_not_found",
                     "is_archived"})) {
    return import_refusal(400, "bad_link", kBadLink);
  }
  // This rate limit comes from the body, so unlike the HTTP 429 path it carries no retry_after.
  if (error == "ratelimited") return import_refusal(429, "rate_limited", kRateLimited);
  return import_refusal(502, "provider_failed", kFailed);
}

// The thread_ts field defaults to the message's own ts.
struct MessageLink {
  std::string channel;
  std::string ts;         // the message
  std::string thread_ts;  // its thread's first message (the message itself when none)
};

// https://<workspace>.slack.com/archives/<channel>/p<16 digits>[?thread_ts=...]
std::optional<MessageLink> parse_link(const std::string& url) {
  if (!url.starts_with("https://")) return std::nullopt;
  std::string rest = url.substr(8);
  // The host runs to the first slash and is lower-cased, so the check ignores case. The leading
  // dot in the suffix keeps a host such as notslack.com out.
  std::string host = lower(rest.substr(0, rest.find('/')));
  if (!(host == "slack.com" || host.ends_with(".slack.com"))) return std::nullopt;
  // Everything after the host, including any query or fragment.
  std::string path = rest.substr(host.size());
  // The query is taken before the path is cut at '?' or '#', so it may still end with a fragment.
  std::string query = path.find('?') == std::string::npos ? "" : path.substr(path.find('?') + 1);
  path = path.substr(0, path.find_first_of("?#"));
  const std::string archives = "/archives/";
  if (!path.starts_with(archives)) return std::nullopt;
  path = path.substr(archives.size());
  size_t slash = path.find('/');
  if (slash == std::string::npos) return std::nullopt;
  MessageLink link;
  link.channel = path.substr(0, slash);
  std::string p = path.substr(slash + 1);
  // The p-form is 'p' followed by 16 digits: the ts with its dot removed.
  if (p.size() != 17 || p[0] != 'p') return std::nullopt;
  for (char c : p.substr(1)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  // Channel ids must be letters and digits only.
  for (char c : link.channel) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  }
  // An empty channel, as in /archives//p..., passes the loop above without failing, so it is
  // refused here.
  if (link.channel.empty()) return std::nullopt;
  // The first 10 digits are the seconds and the last 6 follow the dot.
  link.ts = p.substr(1, 10) + "." + p.substr(11);
  link.thread_ts = link.ts;
  size_t at = query.find("thread_ts=");
  // thread_ts must open the query or follow '&', so a parameter such as xthread_ts= is not taken
  // for it.
  if (at != std::string::npos && (at == 0 || query[at - 1] == '&')) {
    // The value runs to the next '&'. When there is none, find gives npos, the length comes out
    // huge, and substr clamps it to the end.
    std::string value = query.substr(at + 10, query.find('&', at) - at - 10);
    // Only the plain form is accepted: 10 digits, a dot, then 6 digits. Anything else leaves the
    // message's own ts as the thread root.
    bool plain = value.size() == 17 && value[10] == '.';
    for (size_t i = 0; plain && i < value.size(); ++i) {
      if (i != 10 && !std::isdigit(static_cast<unsigned char>(value[i]))) plain = false;
    }
    if (plain) link.thread_ts = value;
  }
  return link;
}

// Empty when ts does not start with a digit. Otherwise the whole seconds before the dot are
// formatted to the minute and the fraction is dropped.
std::string message_time(const std::string& ts) {
  if (ts.empty() || !std::isdigit(static_cast<unsigned char>(ts[0]))) return {};
  std::time_t seconds = static_cast<std::time_t>(std::stoll(ts.substr(0, ts.find('.'))));
  std::tm utc{};
  // Formatted in UTC, so a note reads the same whatever the server's time zone.
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
  return text;
}

// Slack's mrkdwn links <url|label> and <url> as Markdown links; mentions stay as they are.
std::string slack_text(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('<', i);
    if (open == std::string::npos) {
      out += text.substr(i);
      break;
    }
    size_t close = text.find('>', open);
    // An unclosed '<' ends the conversion, and the rest is copied as it is.
    if (close == std::string::npos) {
      out += text.substr(i);
      break;
    }
    out += text.substr(i, open - i);
    std::string inner = text.substr(open + 1, close - open - 1);
    // Only web and mailto links are rewritten. User mentions and channel references such as <@U1>
    // or <#C1|general> are put back unchanged.
    if (inner.starts_with("http://") || inner.starts_with("https://") ||
        inner.starts_with("mailto:")) {
      size_t bar = inner.find('|');
      std::string url = inner.substr(0, bar);
      std::string label = bar == std::string::npos ? url : inner.substr(bar + 1);
      out += "[" + label + "](" + url + ")";
    } else {
      out += "<" + inner + ">";
    }
    i = close + 1;
  }
  return out;
}

// Prefers the profile's display name, then its real name, then the raw user id, then a bot's
// username, and falls back to "Slack".
std::string author_of(const json::value& message) {
  if (message.is_object() && message.as_object().contains("user_profile")) {
    const auto& profile = message.at("user_profile");
    for (const char* key : {"display_name", "real_name"}) {
      std::string name = field(profile, key);
      if (!name.empty()) return name;
    }
  }
  std::string user = field(message, "user");
  if (!user.empty()) return user;
  std::string bot = field(message, "username");
  return bot.empty() ? "Slack" : bot;
}

}  // namespace

// Every callback captures settings by reference, so settings must outlive the returned Connector.
Connector slack_connector(const ConnectorSettings& settings) {
  Connector c;
  c.name = "slack";
  c.workspace_key = "teamId";
  c.settings = &settings;
  // The state and redirect are both percent-encoded into the authorize URL.
  c.authorize_url = [&settings](const std::string& state, const std::string& redirect) {
    return std::string(kAuthorize) + "?client_id=" + percent_encode(settings.client_id) +
           "&user_scope=" + percent_encode(kUserScopes) +
           "&redirect_uri=" + percent_encode(redirect) + "&state=" + percent_encode(state);
  };
  // The client id and secret go as HTTP Basic authorization, and the code and redirect go in a
  // form body. The redirect must be the one the authorize URL carried.
  c.exchange = [&settings](const std::string& code,
                           const std::string& redirect) -> Outcome<ConnectedAccount> {
    auto reply = provider_call(
        {"POST",
         settings.api + "/oauth.v2.access",
         {{"Authorization", basic_authorization(settings.client_id, settings.client_secret)},
          {"Content-Type", "application/x-www-form-urlencoded"}},
         form_body({{"code", code}, {"redirect_uri", redirect}})});
    if (!reply || reply->status != 200) return import_refusal(502, "provider_failed", kFailed);
    boost::system::error_code ec;
    auto value = json::parse(reply->body, ec);
    if (ec || !value.is_object()) return import_refusal(502, "provider_failed", kFailed);
    const auto* ok = value.as_object().if_contains("ok");
    const auto* user = value.as_object().if_contains("authed_user");
    const auto* team = value.as_object().if_contains("team");
    // A usable reply has ok true and both authed_user and team present. The account takes the
    // team's id and name and the user's id and user token.
    if (!ok || !ok->is_bool() || !ok->as_bool() || !user || !team) {
      return import_refusal(502, "provider_failed", kFailed);
    }
    ConnectedAccount account{field(*team, "id"), field(*team, "name"), field(*user, "id"),
                             field(*user, "access_token")};
    // A missing team id or user token fails the exchange. An empty team name or user id is kept.
    if (account.workspace_id.empty() || account.token.empty()) {
      return import_refusal(502, "provider_failed", kFailed);
    }
    return account;
  };
  // True only when Slack confirms revoked:true. Any refusal from slack_call gives false.
  c.revoke = [&settings](const std::string& token) {
    auto answered = slack_call(settings, token, "auth.revoke", "");
    return answered && answered->as_object().contains("revoked") &&
           answered->at("revoked").is_bool() && answered->at("revoked").as_bool();
  };
  c.preview = [&settings](const std::string& token,
                          const json::object& request) -> Outcome<PreviewContent> {
    // A missing or non-string url reads as empty, which parse_link refuses. includeThread counts
    // only when it is the boolean true.
    std::string url = request.contains("url") && request.at("url").is_string()
                          ? std::string(request.at("url").as_string())
                          : "";
    bool thread = request.contains("includeThread") && request.at("includeThread").is_bool() &&
                  request.at("includeThread").as_bool();
    auto link = parse_link(url);
    // Public channels only: private channels (G...) and direct messages (D...) are refused
    // from the link, and whatever the channel's own record says below.
    if (!link || link->channel[0] != 'C') return import_refusal(400, "bad_link", kBadLink);
    auto info = slack_call(settings, token, "conversations.info",
                           "channel=" + percent_encode(link->channel));
    if (!info) return info.error();
    const auto& channel = info->at("channel");
    // Any of the three flags set to true refuses the link. A missing or non-boolean flag counts as
    // false.
    for (const char* flag : {"is_private", "is_im", "is_mpim"}) {
      const auto* v = channel.is_object() ? channel.as_object().if_contains(flag) : nullptr;
      if (v && v->is_bool() && v->as_bool()) return import_refusal(400, "bad_link", kBadLink);
    }
    std::string name = field(channel, "name");
    json::array messages;
    bool more = false;
    std::string cursor;
    // A single message takes one page. A thread follows next_cursor until it runs out or more than
    // kMostMessages are gathered. For example, a full first page of 200 still fetches a second
    // page, and 400 then stops the loop.
    do {
      std::string query = "channel=" + percent_encode(link->channel) +
                          "&ts=" + percent_encode(link->thread_ts) + "&limit=200";
      if (!cursor.empty()) query += "&cursor=" + percent_encode(cursor);
      auto page = slack_call(settings, token, "conversations.replies", query);
      if (!page) return page.error();
      if (page->as_object().contains("messages") && page->at("messages").is_array()) {
        for (const auto& m : page->at("messages").as_array()) messages.push_back(m);
      }
      const auto* meta = page->as_object().if_contains("response_metadata");
      // A missing response_metadata or an empty next_cursor ends paging.
      cursor = meta ? field(*meta, "next_cursor") : "";
      more = page->as_object().contains("has_more") && page->at("has_more").is_bool() &&
             page->at("has_more").as_bool();
    } while (thread && !cursor.empty() && messages.size() <= kMostMessages);
    json::array chosen;
    for (const auto& m : messages) {
      // A thread keeps every fetched message. A single message keeps only the one whose ts equals
      // the link's.
      if (thread || field(m, "ts") == link->ts) chosen.push_back(m);
    }
    // A linked message not found among the fetched replies counts as a bad link.
    if (chosen.empty()) return import_refusal(400, "bad_link", kBadLink);
    PreviewContent content;
    // A thread is marked truncated when messages are cut, when has_more was set, or when a cursor
    // was left unfollowed. A single message never is.
    content.truncated = thread && (chosen.size() > kMostMessages || more || !cursor.empty());
    if (chosen.size() > kMostMessages) chosen.resize(kMostMessages);
    content.message_count = static_cast<int>(chosen.size());
    // "Thread in #" only when a thread yields more than one message. The channel id stands in for
    // a missing name.
    content.title = (thread && chosen.size() > 1 ? "Thread in #" : "Message in #") +
                    (name.empty() ? link->channel : name);
    for (const auto& m : chosen) {
      if (!content.markdown.empty()) content.markdown += "\n";
      // Each message is a bold author, a time, a blank line and its converted text. The newline
      // added before the next message leaves a blank line between them.
      content.markdown += "**" + author_of(m) + "** · " + message_time(field(m, "ts")) + "\n\n" +
                          slack_text(field(m, "text")) + "\n";
    }
    // The limit applies to the built Markdown, so many short messages can pass while a few huge
    // ones are refused with 413.
    if (content.markdown.size() > kMostImportBytes) {
      return import_refusal(413, "page_too_large", kTooLarge);
    }
    return content;
  };
  // The keys match the teamId workspace_key set above.
  c.workspace_json = [](const std::string& id, const std::string& name, const std::string& user,
                        bool reconnect) {
    return json::object{
        {"teamId", id}, {"teamName", name}, {"userId", user}, {"reconnectRequired", reconnect}};
  };
  return c;
}

}  // namespace orvane::service
