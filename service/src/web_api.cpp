/*
 * Answers the website's requests: the service configuration, the referral redirect, account
 * deletion and integration calls, and otherwise files from the exported site. handle_web_request
 * checks routes in a fixed order, so exact API paths match before the web API prefix, and that
 * prefix before the file fallback; every answer except a preflight gets CORS headers at the end.
 * File lookups go through page_file_for and static_file_for, which refuse dot segments and keep
 * the resolved file inside the export's root.
 */
#include "web_api.hpp"

#include <boost/json.hpp>
#include <boost/url/parse.hpp>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "account_deletion.hpp"
#include "integrations.hpp"
#include "next_path.hpp"
#include "routes.hpp"
#include "text.hpp"

namespace orvane::service {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotFound =
    "{\"status\":404,\"code\":\"not_found\",\"message\":\"Not found\",\"details\":\"\"}";
constexpr const char* kSignupPath = "/auth";

// Unknown extensions, and files with none, are served as application/octet-stream.
std::string content_type_for(const fs::path& file) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".map", "application/json"},
      {".pdf", "application/pdf"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".bcmap", "application/octet-stream"}};
  auto found = types.find(file.extension().string());
  return found == types.end() ? "application/octet-stream" : found->second;
}

HttpResponse not_found() { return HttpResponse{404, "application/json", {}, kNotFound}; }

}  // namespace

bool is_referral_code(const std::string& ref) {
  // Exactly 32 lower-case hex digits; upper case or any other length is refused, so nothing else
  // reaches the cookie.
  if (ref.size() != 32) return false;
  for (char c : ref) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string referral_destination(const std::optional<std::string>& next) {
  if (!next) return kDefaultNextPath;
  std::string checked = sanitize_next_path(*next);
  // sanitize_next_path answers the default when it refuses, so a result other than the default, or
  // an input that was the default, is taken as it is; only a refusal goes on to the /auth check.
  if (checked != kDefaultNextPath || *next == kDefaultNextPath) return checked;
  // The return-path rule refuses /auth; an invitation goes exactly there, so the sign-up page
  // is accepted when named plainly (no dot segments, no encoding tricks), rebuilt from its
  // own query with its `next` under the rule.
  std::string target = *next;
  std::string pathname = target.substr(0, target.find_first_of("?#"));
  // Only the bare path /auth qualifies; "/auth/" or "/AUTH" falls back to the default.
  if (pathname != kSignupPath) return kDefaultNextPath;
  for (unsigned char c : target) {
    if (c == '\\' || c < 0x20 || c == 0x7f) return kDefaultNextPath;
  }
  std::string without_fragment = target.substr(0, target.find('#'));
  auto parsed = boost::urls::parse_origin_form(without_fragment);  // a view of the string
  if (!parsed) return kDefaultNextPath;
  std::string out = kSignupPath;
  std::string query;
  // Only mode=signup and next are kept, in the order given, and every other parameter is dropped;
  // example: "/auth?x=1&mode=signup" gives "/auth?mode=signup".
  for (auto param : parsed->params()) {
    if (param.key == "mode" && param.value == "signup") query += "&mode=signup";
    if (param.key == "next")
      query += "&next=" + percent_encode(sanitize_next_path(param.value), "/");
  }
  // The query was built with a leading "&", which substr(1) removes.
  if (!query.empty()) out += "?" + query.substr(1);
  return out;
}

std::optional<std::string> static_file_for(const std::string& root, const std::string& path) {
  if (root.empty() || path.empty() || path[0] != '/') return std::nullopt;
  fs::path relative;
  size_t start = 1;
  // Segments are split on "/"; empty ones from "//" or a trailing slash are skipped, so
  // "/docs//a/" is read as docs/a.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string segment = path.substr(start, slash == std::string::npos ? slash : slash - start);
    if (segment == "." || segment == ".." || segment.find('\\') != std::string::npos ||
        segment.find('\0') != std::string::npos) {
      return std::nullopt;
    }
    if (!segment.empty()) relative /= segment;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::error_code ec;
  // The root is resolved once so the containment test below compares two canonical paths.
  fs::path base = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  std::vector<fs::path> candidates;
  if (relative.empty()) {
    candidates = {base / "index.html"};
  } else {
    // Candidates are tried in order: "/about" looks for about, then about.html, then
    // about/index.html; the root alone looks only for index.html.
    candidates = {base / relative, base / (relative.string() + ".html"),
                  base / relative / "index.html"};
  }
  for (const auto& candidate : candidates) {
    fs::path real = fs::canonical(candidate, ec);
    if (ec || !fs::is_regular_file(real, ec)) continue;
    // Links inside the export must not lead out of it.
    auto [root_end, real_it] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    // Components are compared whole and must use up all of base, so a file resolving to a sibling
    // such as /srv/site-old when the root is /srv/site is skipped.
    if (root_end != base.end()) continue;
    return real.string();
  }
  return std::nullopt;
}

std::optional<std::string> page_file_for(const std::string& root, const std::string& path) {
  if (auto file = static_file_for(root, path)) return file;
  // A settings section the export has no page for opens the settings page itself, which tells
  // the reader that no section has that name.
  constexpr std::string_view kSettingsPrefix = "/app/settings/";
  // A path outside the prefix leaves name empty, so only /app/settings/<one segment> falls back;
  // "/app/settings/a/b" and "/app/settings/.." do not.
  const std::string_view name = std::string_view(path).substr(
      path.starts_with(kSettingsPrefix) ? kSettingsPrefix.size() : path.size());
  if (!name.empty() && name != "." && name != ".." &&
      name.find_first_of("/\\") == std::string_view::npos) {
    return static_file_for(root, "/app/settings");
  }
  return std::nullopt;
}

std::string service_config_json(const WebApiConfig& config) {
  boost::json::object answer{{"serviceUrl", config.service_url},
                             {"publishableKey", config.publishable_key}};
  // The optional keys are left out when empty rather than sent as empty strings.
  if (!config.website_origin.empty()) answer["websiteOrigin"] = config.website_origin;
  if (!config.google_client_id.empty()) answer["googleClientId"] = config.google_client_id;
  return boost::json::serialize(answer);
}

HttpResponse handle_web_request(const WebApiConfig& config, const HttpRequest& request) {
  // Preflights return before decorate, so their CORS headers come only from preflight.
  if (request.method == "OPTIONS") return config.cors.preflight(request);
  HttpResponse response;
  if (request.path == kServiceConfigPath && (request.method == "GET" || request.method == "HEAD")) {
    response = HttpResponse{200,
                            "application/json",
                            {{"Cache-Control", "no-store"}},
                            request.method == "HEAD" ? "" : service_config_json(config)};
  } else if (request.path == kReferralCapturePath &&
             (request.method == "GET" || request.method == "HEAD")) {
    response = HttpResponse{302, "", {{"Cache-Control", "no-store"}}, ""};
    response.headers.emplace_back("Location", referral_destination(request.query_value("next")));
    if (auto ref = request.query_value("ref"); ref && is_referral_code(*ref)) {
      // Max-Age 2592000 is 30 days; the cookie is set only for a valid code, while the redirect
      // happens either way.
      response.headers.emplace_back("Set-Cookie",
                                    std::string(kReferralCookie) + "=" + *ref +
                                        "; Path=/; Max-Age=2592000; HttpOnly; SameSite=Lax");
    }
  } else if (request.path == kAccountDeletePath && request.method == "POST" && config.service) {
    response = handle_account_deletion(*config.service, request);
  } else if (request.path.starts_with(kIntegrationsPrefix) && config.service) {
    response = handle_integration_request(*config.service, request,
                                          request.path.substr(kIntegrationsPrefix.size()));
  } else if (request.path.starts_with(kWebApiPrefix)) {
    // Any other path under the web API prefix is a JSON 404, never a page.
    response = not_found();
  } else if (request.method == "GET" || request.method == "HEAD") {
    auto file = page_file_for(config.web_root, request.path);
    if (!file) {
      // A missing page gets the export's 404.html as its body, still with status 404; without that
      // file the JSON body stays.
      auto missing = static_file_for(config.web_root, "/404.html");
      response = not_found();
      if (missing) {
        std::ifstream in(*missing, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        response.content_type = "text/html; charset=utf-8";
        response.body = text.str();
      }
    } else {
      std::ifstream in(*file, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      response.content_type = content_type_for(*file);
      // HEAD gets the file's content type but no body.
      response.body = request.method == "HEAD" ? std::string() : text.str();
    }
  } else {
    response = not_found();
  }
  config.cors.decorate(request, response);
  return response;
}

}  // namespace orvane::service
