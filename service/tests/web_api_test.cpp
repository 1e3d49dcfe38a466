// The website origin: the return-path rule, the referral capture's redirects, static pages
// confined to their folder, and the CORS allow-list of both listeners.
#include "web_api.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cors.hpp"
#include "next_path.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

// Each case pairs an input with what sanitize_next_path answers. A same-origin path passes
// unchanged. Everything else falls back to "/app": a path that is empty or relative, one that
// could name another host, one that reaches /auth in any letter case or through dot segments, and
// one that carries a control character or backslash, whether written raw or percent-encoded.
TEST(NextPath, OnlyPlainSameOriginPathsOutsideAuthPass) {
  struct Case {
    std::string path, expected;
  };
  // The "%25" rows show that decoding repeats: "/app%250a" decodes once to "/app%0a" and again to
  // a line feed, so it is refused. The last two rows show that an input which settles into
  // harmless text is answered as written, not in its decoded form.
  const Case cases[] = {
      {"/app", "/app"},
      {"/app/notes/abc?tab=2#x", "/app/notes/abc?tab=2#x"},
      {"/settings/profile", "/settings/profile"},
      {"/authority", "/authority"},
      {"", "/app"},
      {"app", "/app"},
      {"https://evil.example/", "/app"},
      {"//evil.example", "/app"},
      {"///evil.example", "/app"},
      {"/\\evil.example", "/app"},
      {"/app\\..\\auth", "/app"},
      {"/auth", "/app"},
      {"/auth/", "/app"},
      {"/auth/reset?x=1", "/app"},
      {"/AUTH/callback", "/app"},
      {"/app/../auth", "/app"},
      {"/app/%2e%2e/auth", "/app"},
      {"/app/.%2E/auth/callback", "/app"},
      {"/./auth", "/app"},
      {"/app\t", "/app"},
      {"/app\x7f", "/app"},
      {"/app%0a", "/app"},
      {"/app%0D%0ASet-Cookie:x", "/app"},
      {"/app%5cevil", "/app"},
      {"/app%7F", "/app"},
      {"/app%250a", "/app"},
      {"/app%25250A", "/app"},
      {"/app%252525252525252525250a", "/app"},  // still changing after 8 rounds
      {"/app%25", "/app%25"},
      {"/app%2520name", "/app%2520name"},
  };
  // The input path is streamed with each failure, so the failing row can be found in the table.
  for (const auto& c : cases) EXPECT_EQ(sanitize_next_path(c.path), c.expected) << c.path;
}

// The capture route always answers 302, and the next parameter goes through the same rule. A /auth
// target keeps its own next parameter only after that inner value is also sanitized; for example,
// an inner "//evil.example" becomes "/app". The referral cookie is set only for a code of exactly
// 32 lowercase hex characters. Uppercase, 16 or 34 characters, a trailing 'g', or no ref at all
// gives the redirect without a cookie.
TEST(Referral, CaptureRedirectsUnderTheRuleAndKeepsOnlyValidCodes) {
  HttpClient web("127.0.0.1", suite().web_port());
  const std::string good_ref = "0123456789abcdef0123456789abcdef";
  struct Case {
    std::string query, location;
    bool cookie;
  };
  const Case cases[] = {
      {"ref=" + good_ref + "&next=%2Fauth%3Fmode%3Dsignup%26next%3D%252Fapp%252Fnotes",
       "/auth?mode=signup&next=/app/notes", true},
      {"ref=" + good_ref + "&next=%2Fapp%2Fx", "/app/x", true},
      {"ref=" + good_ref + "&next=%2F%2Fevil.example", "/app", true},
      {"ref=" + good_ref + "&next=%2F%5Cevil.example", "/app", true},
      {"ref=" + good_ref + "&next=%2Fapp%2F..%2Fauth", "/app", true},
      {"ref=" + good_ref + "&next=%2Fauth%3Fmode%3Dsignup%26next%3D%252F%252Fevil.example",
       "/auth?mode=signup&next=/app", true},
      {"ref=" + good_ref + "&next=%2Fauth%3Fnext%3D%252Fapp%25250a", "/auth?next=/app", true},
      {"ref=" + good_ref + "&next=%2Fapp%250d%250aSet-Cookie%3A%20x%3D1", "/app", true},
      {"ref=" + good_ref + "&next=%2Fapp%0d%0aX-Injected%3A%201", "/app", true},
      {"ref=" + good_ref, "/app", true},
      {"ref=0123456789ABCDEF0123456789ABCDEF&next=%2Fapp", "/app", false},
      {"ref=0123456789abcdef&next=%2Fapp", "/app", false},
      {"ref=" + good_ref + "00&next=%2Fapp", "/app", false},
      {"ref=" + good_ref.substr(0, 31) + "g&next=%2Fapp", "/app", false},
      {"next=%2Fapp", "/app", false},
  };
  for (const auto& c : cases) {
    auto reply = web.send("GET", "/api/gtm/referral/capture?" + c.query);
    EXPECT_EQ(reply.status, 302) << c.query;
    EXPECT_EQ(reply.header("location"), c.location) << c.query;
    // A CR LF that decodes out of next must never split the response into an extra header.
    EXPECT_EQ(reply.headers.count("x-injected"), 0u) << c.query;
    std::string cookie = reply.header("set-cookie");
    EXPECT_EQ(!cookie.empty(), c.cookie) << c.query;
    if (c.cookie) {
      // The cookie begins with the name, '=', the code and then ';', so attributes follow the
      // value.
      EXPECT_TRUE(cookie.starts_with(std::string(kReferralCookie) + "=" + good_ref + ";"));
    }
  }
  // Routes under /api that are not known answer 404 rather than redirecting.
  EXPECT_EQ(web.send("GET", "/api/no-such-route").status, 404);
}

TEST(StaticPages, ServedFromTheExportAndNothingOutsideIt) {
  HttpClient web("127.0.0.1", suite().web_port());
  auto home = web.send("GET", "/");
  EXPECT_EQ(home.status, 200);
  EXPECT_NE(home.body.find("home"), std::string::npos);
  EXPECT_EQ(home.header("content-type"), "text/html; charset=utf-8");
  auto callback = web.send("GET", "/auth/callback?code=abc");
  EXPECT_EQ(callback.status, 200);
  EXPECT_NE(callback.body.find("callback"), std::string::npos);
  EXPECT_EQ(web.send("GET", "/app.js").header("content-type"), "text/javascript; charset=utf-8");
  // These paths try to climb out through "..", an encoded slash or a backslash, or name no file.
  // Each must answer 404 or 400. Finding "TEST(" in the body would mean a source file outside the
  // export was read.
  for (std::string path : {"/../service_fixture.cpp", "/%2e%2e/service_fixture.cpp",
                           "/auth/..%2f..%2fauth_test.cpp", "/nope", "/auth\\callback"}) {
    auto reply = web.send("GET", path);
    EXPECT_TRUE(reply.status == 404 || reply.status == 400) << path << ": " << reply.status;
    EXPECT_EQ(reply.body.find("TEST("), std::string::npos) << path;
  }
  // A link inside the export that leads out of it is not followed.
  namespace fs = std::filesystem;
  // mkdtemp replaces the XXXXXX and creates the folder. The secret file is created beside that
  // folder, not in it.
  char pattern[] = "/tmp/orvane-web-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path root = pattern;
  std::ofstream(root / "index.html") << "inside";
  std::ofstream(root.parent_path() / (root.filename().string() + "-secret.txt")) << "outside";
  fs::create_symlink(root.parent_path() / (root.filename().string() + "-secret.txt"),
                     root / "leak.txt");
  EXPECT_TRUE(static_file_for(root.string(), "/index.html").has_value());
  // static_file_for is called directly so the symlink case is checked without the listener. A link
  // whose target lies outside the root gives no file.
  EXPECT_FALSE(static_file_for(root.string(), "/leak.txt").has_value());
  // The secret file lies outside root, so it needs its own removal.
  fs::remove_all(root);
  fs::remove(root.parent_path() / (root.filename().string() + "-secret.txt"));
}

// page_file_for maps a route to an exported .html page. A known settings subsection gets its own
// file, and a single unknown segment falls back to settings.html. Deeper paths, "..", or an
// unknown top-level page give no file.
TEST(StaticPages, AnUnknownSettingsSectionGetsTheSettingsPage) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/orvane-web-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path root = pattern;
  fs::create_directories(root / "app" / "settings");
  std::ofstream(root / "app" / "settings.html") << "settings";
  std::ofstream(root / "app" / "settings" / "about.html") << "about";
  std::ofstream(root / "app" / "notes.html") << "notes";
  // This reduces each answer to the file name, or "none" when page_file_for returns nothing.
  const auto page = [&](const std::string& path) {
    auto file = page_file_for(root.string(), path);
    return file ? fs::path(*file).filename().string() : std::string("none");
  };
  const std::pair<std::string, std::string> cases[] = {
      {"/app/settings/about", "about.html"},
      {"/app/settings/nothing", "settings.html"},
      {"/app/settings", "settings.html"},
      {"/app/settings/", "settings.html"},
      {"/app/settings/a/b", "none"},
      {"/app/settings/..", "none"},
      {"/app/other", "none"},
      {"/app/notes", "notes.html"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(page(path), expected) << path;
  fs::remove_all(root);
}

// The listed origins are the desktop page, the website and one configured host. A host that merely
// begins with a listed origin is refused, so matching is not by prefix.
TEST(Cors, OnlyAllowListedOriginsAndNeverAWildcard) {
  Api api;
  HttpClient service("127.0.0.1", suite().port());
  struct Case {
    std::string origin;
    bool allowed;
  };
  const Case cases[] = {
      {kDesktopPageOrigin, true},
      {suite().service->web_origin, true},
      {"http://allowed.example", true},
      {"http://evil.example", false},
      {"null", false},
      {"http://allowed.example.evil.example", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto preflight =
        service.send("OPTIONS", "/rest/v1/documents/select", "",
                     {{"origin", c.origin}, {"access-control-request-method", "POST"}});
    // An allowed preflight answers 204 and echoes the exact origin. A refused one answers 403 with
    // no allow-origin header.
    EXPECT_EQ(preflight.status, c.allowed ? 204 : 403) << c.origin;
    EXPECT_EQ(preflight.header("access-control-allow-origin"), c.allowed ? c.origin : "")
        << c.origin;
    if (c.allowed) {
      EXPECT_EQ(preflight.header("access-control-allow-headers"), kAllowedHeaders);
    }
    // A plain request to the service gets the same per-origin decision, and the header is never
    // "*".
    auto plain = service.send("GET", "/health", "", {{"origin", c.origin}});
    EXPECT_EQ(plain.header("access-control-allow-origin"), c.allowed ? c.origin : "") << c.origin;
    EXPECT_NE(plain.header("access-control-allow-origin"), "*");
  }
  // Putting "*" or "null" in the list itself still does not make either one an allowed origin.
  CorsPolicy wildcard({"*", "null"});
  EXPECT_FALSE(wildcard.allows("*"));
  EXPECT_FALSE(wildcard.allows("null"));
}

}  // namespace
}  // namespace orvane::service::testing

namespace orvane::service::testing {
namespace {

// The route answers the service address, the publishable key and the website origin, with caching
// turned off, so a page always reads the running values.
TEST(WebApi, ServiceConfigTellsAWebsitePageWhereTheServiceIs) {
  HttpClient web("127.0.0.1", suite().web_port());
  auto reply = web.send("GET", "/api/service-config");
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.header("cache-control"), "no-store");
  EXPECT_EQ(reply.json(),
            boost::json::parse(R"({"serviceUrl":")" + suite().service->api_origin +
                               R"(","publishableKey":")" + suite().key + R"(","websiteOrigin":")" +
                               suite().service->web_origin + R"("})"));

  // Behind a proxy the address clients use is a setting; Google's client id only when set.
  StartOptions options;
  // A second service is started on the suite's settings with the origins overridden. Its reply
  // uses those values instead of the listener addresses, and it adds googleClientId only because
  // that field is set here; the first reply lacks it.
  options.config = suite_config();
  options.config.website_origin = "https://orvane.example";
  options.config.service_url = "https://service.orvane.example";
  options.config.google_client_id = "1234-abc.apps.googleusercontent.com";
  auto running = start_service(options);
  ASSERT_TRUE(running.ok()) << running.error().message;
  HttpClient other("127.0.0.1", (*running)->web_listener->port());
  auto configured = other.send("GET", "/api/service-config");
  ASSERT_EQ(configured.status, 200);
  EXPECT_EQ(configured.json(), boost::json::parse(R"({"serviceUrl":"https://service.orvane.example",
      "publishableKey":")" + suite().key + R"(","websiteOrigin":"https://orvane.example",
      "googleClientId":"1234-abc.apps.googleusercontent.com"})"));
  // Only read: other methods under /api/ are not found.
  EXPECT_EQ(other.send("POST", "/api/service-config", "{}").status, 404);
}

}  // namespace
}  // namespace orvane::service::testing
