// The Notion and Slack connectors against fakes of the providers' public APIs: the OAuth
// round trip, previews (blocks to Markdown, a message or a thread), saves through
// push_documents, the limits and refusals, and disconnecting with a revocation that fails.
#include "integrations.hpp"

#include <gtest/gtest.h>

#include "fake_providers.hpp"
#include "notion_markdown.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

// Drives both connectors end to end through a service's website listener against in-process fake
// providers, whose pages, blocks, channels, threads and failure flags each test seeds under the
// fake's mutex before calling. block and notion_page build provider-shaped JSON; Connectors starts
// both fakes, then a service configured with their client ids and origins, and its connect method
// runs /start and the callback to return the redirect target. Each test makes a user through Api,
// seeds a fake, connects, then checks listings, previews, saves into the documents table, refusals
// and disconnection. Flipping busy, token_revoked or revocation_fails on a fake changes what it
// answers between calls.
constexpr const char* kPageHex = "0123456789abcdef0123456789abcdef";
// The same 32 hex digits as kPageHex in dashed 8-4-4-4-12 form; the fake stores the page under
// this key, and previews reach it from either form.
constexpr const char* kPageId = "01234567-89ab-cdef-0123-456789abcdef";

// Makes a block whose type body is extra plus one plain_text run, e.g. checked for to_do or
// language for code. A non-empty id sets has_children, so the fake's children entry under that id
// is fetched; blocks without one all share the id "leaf".
json::object block(const std::string& type, const std::string& text, json::object extra = {},
                   const std::string& id = "") {
  json::object body = extra;
  body["rich_text"] = json::array{{{"plain_text", text}}};
  json::object b{{"object", "block"}, {"type", type}, {type, body}, {"has_children", !id.empty()}};
  b["id"] = id.empty() ? "leaf" : id;
  return b;
}

// A page whose title sits in a Name title property and whose url ends in <title>-<id>.
json::object notion_page(const std::string& id, const std::string& title) {
  return {{"object", "page"},
          {"id", id},
          {"url", "https://www.notion.so/" + title + "-" + id},
          {"properties", {{"Name", {{"type", "title"}, {"title", {{{"plain_text", title}}}}}}}}};
}

// A service whose connectors reach the fakes, with its own website listener.
struct Connectors {
  FakeNotion notion;
  FakeSlack slack;
  std::unique_ptr<RunningService> service;
  std::unique_ptr<HttpClient> web;

  // The fakes start first so their client ids, secrets and origins exist to be copied into the
  // config.
  Connectors() {
    notion.start();
    slack.start();
    StartOptions options;
    options.config = suite_config();
    options.config.website_origin.clear();  // its own listener's
    options.config.notion = {notion.client_id, notion.client_secret, notion.origin()};
    options.config.slack = {slack.client_id, slack.client_secret, slack.origin()};
    auto running = start_service(options);
    EXPECT_TRUE(running.ok()) << running.error().message;
    service = std::move(*running);
    web = std::make_unique<HttpClient>("127.0.0.1", service->web_listener->port());
  }
  // A null body goes out as an empty string, which the listing GETs use by passing nullptr.
  HttpReply call(const std::string& method, const std::string& path, const json::value& body,
                 const User& user) {
    return web->send(
        method, path, body.is_null() ? "" : json::serialize(body),
        {{"authorization", "Bearer " + user.access_token}, {"content-type", "application/json"}});
  }
  // /start, then the provider sending the browser back with `code`: the settings address.
  std::string connect(const std::string& provider, const User& user, const std::string& code) {
    auto started = call("POST", "/api/integrations/" + provider + "/start", json::object(), user);
    EXPECT_EQ(started.status, 200) << started.body;
    // The state minted by /start is read back out of the authorize URL so the callback presents
    // the value the service issued.
    std::string state = query_value(text_of(started, "url"), "state");
    auto back = web->send(
        "GET", "/api/integrations/" + provider + "/callback?code=" + code + "&state=" + state);
    // Every callback outcome in these tests is a 302 whose location carries it.
    EXPECT_EQ(back.status, 302);
    return back.header("location");
  }
  // E.g. settings("notion=failed") is <web_origin>/app/settings/connections?notion=failed.
  std::string settings(const std::string& outcome) const {
    return service->web_origin + "/app/settings/connections?" + outcome;
  }
};

std::string code_of(const HttpReply& reply) { return text_of(reply, "code"); }

// The suite's shared service has no connectors: listing still answers 200 with configured false,
// and /start is 503 with <provider>_unconfigured.
TEST(Connectors, OffWithoutAClientIdAndOnlyForASignedInCaller) {
  Api api;
  User user = api.new_user("connect-off");
  HttpClient suite_web("127.0.0.1", suite().web_port());  // no connector configured
  std::map<std::string, std::string> bearer = {{"authorization", "Bearer " + user.access_token}};
  for (std::string provider : {"notion", "slack"}) {
    auto listed = suite_web.send("GET", "/api/integrations/" + provider, "", bearer);
    ASSERT_EQ(listed.status, 200) << listed.body;
    EXPECT_EQ(listed.json(), json::parse(R"({"configured":false,"workspaces":[],"ok":true})"));
    auto started = suite_web.send("POST", "/api/integrations/" + provider + "/start", "{}", bearer);
    EXPECT_EQ(started.status, 503);
    EXPECT_EQ(code_of(started), provider + "_unconfigured");
  }
  Connectors on;
  for (std::string provider : {"notion", "slack"}) {
    // With connectors on, a call without a bearer token is 401 unauthenticated.
    auto anonymous = on.web->send("GET", "/api/integrations/" + provider);
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_EQ(code_of(anonymous), "unauthenticated");
  }
}

TEST(Connectors, NotionConnectsPreviewsAsMarkdownAndSavesOneNote) {
  Connectors c;
  Api api;
  User user = api.new_user("notion");
  // One block of each kind the preview converts; the child_database block has no counterpart in
  // the expected Markdown, and first and table are the two with children.
  json::array blocks{
      block("heading_1", "Plan"),
      {{"type", "paragraph"},
       {"id", "p"},
       {"has_children", false},
       {"paragraph",
        {{"rich_text",
          {{{"plain_text", "Ship the "}},
           {{"plain_text", "importer"}, {"annotations", {{"bold", true}}}},
           {{"plain_text", " — see "}},
           {{"plain_text", "docs"}, {"href", "https://example.com/docs"}}}}}}},
      block("bulleted_list_item", "First", {}, "first"),
      block("bulleted_list_item", "Second"),
      block("numbered_list_item", "One"),
      block("numbered_list_item", "Two"),
      block("to_do", "Done", {{"checked", true}}),
      block("code", "int x = 1;", {{"language", "cpp"}}),
      {{"type", "divider"}, {"id", "d"}, {"has_children", false}, {"divider", json::object()}},
      {{"type", "child_database"},
       {"id", "db"},
       {"has_children", false},
       {"child_database", {{"title", "Tasks"}}}},
      block("quote", "Said"),
      {{"type", "table"}, {"id", "table"}, {"has_children", true}, {"table", json::object()}},
  };
  // A two-cell table_row; the first row becomes the header line, followed by the | --- |
  // separator.
  auto row = [](const std::string& a, const std::string& b) {
    return json::parse(R"({"type":"table_row","table_row":{"cells":[[{"plain_text":")" + a +
                       R"("}],[{"plain_text":")" + b + R"("}]]}})");
  };
  {
    // The fake's maps are read by its server, so they are filled under its mutex.
    std::lock_guard lock(c.notion.mutex);
    c.notion.pages[kPageId] = notion_page(kPageId, "Plan");
    c.notion.children[kPageId] = blocks;
    c.notion.children["first"] = json::array{block("bulleted_list_item", "Inner")};
    c.notion.children["table"] = json::array{row("a", "b"), row("1", "2")};
  }

  auto started = c.call("POST", "/api/integrations/notion/start", json::object(), user);
  ASSERT_EQ(started.status, 200);
  std::string url = text_of(started, "url");
  // The authorize link is built on the provider's public host, not the fake's origin, and carries
  // the fake's client_id.
  EXPECT_TRUE(url.starts_with("https://api.notion.com/v1/oauth/authorize?client_id=notion-client&"))
      << url;
  EXPECT_EQ(query_value(url, "redirect_uri"),
            c.service->web_origin + "/api/integrations/notion/callback");
  // A code the fake rejects still redirects, to notion=failed.
  EXPECT_EQ(c.connect("notion", user, "wrong-code"), c.settings("notion=failed"));
  // A state works once; a refusal at the provider is "denied".
  std::string back = "/api/integrations/notion/callback?code=" + c.notion.code +
                     "&state=" + query_value(url, "state");
  EXPECT_EQ(c.web->send("GET", back).header("location"), c.settings("notion=connected"));
  EXPECT_EQ(c.web->send("GET", back).header("location"), c.settings("notion=expired"));
  // The earlier state is spent, so the denial needs a fresh one; error=access_denied stands where
  // code would be.
  auto again = c.call("POST", "/api/integrations/notion/start", json::object(), user);
  EXPECT_EQ(c.web
                ->send("GET", "/api/integrations/notion/callback?error=access_denied&state=" +
                                  query_value(text_of(again, "url"), "state"))
                .header("location"),
            c.settings("notion=denied"));

  auto listed = c.call("GET", "/api/integrations/notion", nullptr, user);
  ASSERT_EQ(listed.status, 200);
  // Only the one successful connect shows; the failed and expired callbacks added no workspace.
  EXPECT_EQ(listed.json().at("workspaces"),
            json::parse(R"([{"workspaceId":"ws-1","workspaceName":"Team Space",
                            "reconnectRequired":false}])"));
  // The fake's access token must not appear anywhere in the listing.
  EXPECT_EQ(listed.body.find(c.notion.token), std::string::npos);
  // The tokens' table is not in the table interface.
  EXPECT_EQ(api.table(user, "integration_connections", "select", json::object()).status, 404);

  auto found = c.call("POST", "/api/integrations/notion/search",
                      {{"workspaceId", "ws-1"}, {"query", "Plan"}, {"cursor", nullptr}}, user);
  ASSERT_EQ(found.status, 200) << found.body;
  EXPECT_EQ(found.json().at("pages").as_array().size(), 1u);
  EXPECT_EQ(found.json().at("pages").at(0).at("title"), "Plan");
  // A query of 81 characters is already over the limit.
  EXPECT_EQ(c.call("POST", "/api/integrations/notion/search",
                   {{"workspaceId", "ws-1"}, {"query", std::string(81, 'q')}}, user)
                .status,
            400);

  // A full page link with a slug, a dashless id and a query string; the id is pulled out of it to
  // find kPageId's page.
  auto preview =
      c.call("POST", "/api/integrations/notion/preview",
             {{"workspaceId", "ws-1"},
              {"page", std::string("https://www.notion.so/team/Plan-") + kPageHex + "?pvs=4"}},
             user);
  ASSERT_EQ(preview.status, 200) << preview.body;
  json::value shown = preview.json().at("preview");
  EXPECT_EQ(shown.at("title"), "Plan");
  // Nested items indent two spaces, numbered items count up, a checked to_do is - [x], bold and
  // href runs become inline ** and [](), and items of one list share a block with no blank line
  // between them.
  EXPECT_EQ(std::string(shown.at("markdown").as_string()),
            "# Plan\n"
            "\n"
            "Ship the **importer** — see [docs](https://example.com/docs)\n"
            "\n"
            "- First\n"
            "  - Inner\n"
            "- Second\n"
            "\n"
            "1. One\n"
            "2. Two\n"
            "\n"
            "- [x] Done\n"
            "\n"
            "```cpp\n"
            "int x = 1;\n"
            "```\n"
            "\n"
            "---\n"
            "\n"
            "> Said\n"
            "\n"
            "| a | b |\n"
            "| --- | --- |\n"
            "| 1 | 2 |\n");
  EXPECT_EQ(shown.at("canSave"), true);
  std::string preview_id(shown.at("previewId").as_string());

  // Explicit null workspaceId and folderId are accepted.
  json::object save{{"previewId", preview_id},
                    {"notionWorkspaceId", "ws-1"},
                    {"workspaceId", nullptr},
                    {"folderId", nullptr}};
  auto saved = c.call("POST", "/api/integrations/notion/save", save, user);
  ASSERT_EQ(saved.status, 200) << saved.body;
  std::string note_url = text_of(saved, "noteUrl");
  // The note id is notion- plus the preview id, so a repeated save names the same note and returns
  // the same URL.
  EXPECT_EQ(note_url, "/app/note?id=notion-" + preview_id);
  EXPECT_EQ(text_of(c.call("POST", "/api/integrations/notion/save", save, user), "noteUrl"),
            note_url);
  auto notes = api.table(
      user, "documents", "select",
      {{"filters", {{{"column", "id"}, {"op", "eq"}, {"value", "notion-" + preview_id}}}}});
  ASSERT_EQ(notes.status, 200);
  // Exactly one row, so the second save did not add a copy.
  ASSERT_EQ(notes.json().as_array().size(), 1u);
  EXPECT_EQ(notes.json().at(0).at("markdown"), shown.at("markdown"));
  EXPECT_EQ(notes.json().at(0).at("title"), "Plan");

  // Another account's preview id, a folder that is not the caller's, a stale preview: nothing
  // is written.
  User stranger = api.new_user("notion-stranger");
  // Preview ids belong to their account: a stranger's save gets the same preview_expired as a
  // stale one.
  auto theirs = c.call("POST", "/api/integrations/notion/save", save, stranger);
  EXPECT_EQ(code_of(theirs), "preview_expired");
  auto second = c.call("POST", "/api/integrations/notion/preview",
                       {{"workspaceId", "ws-1"}, {"page", kPageId}}, user);
  std::string second_id(second.json().at("preview").at("previewId").as_string());
  // A fresh preview with a random folder id is refused as folder_not_found.
  auto elsewhere = c.call("POST", "/api/integrations/notion/save",
                          {{"previewId", second_id}, {"folderId", random_uuid()}}, user);
  EXPECT_EQ(code_of(elsewhere), "folder_not_found");
  // The clock hook moves time one second past kPreviewLifetimeMs, so the second preview is stale.
  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", kPreviewLifetimeMs + 1000}}).status,
            200);
  auto stale = c.call("POST", "/api/integrations/notion/save", {{"previewId", second_id}}, user);
  EXPECT_EQ(stale.status, 410);
  EXPECT_EQ(code_of(stale), "preview_expired");
  // Neither the folder refusal nor the stale save left a note for the second preview.
  auto none = api.table(
      user, "documents", "select",
      {{"filters", {{{"column", "id"}, {"op", "eq"}, {"value", "notion-" + second_id}}}}});
  EXPECT_EQ(none.json().as_array().size(), 0u);
}

TEST(Connectors, NotionRefusalsFlagsAndAFailedRevocation) {
  Connectors c;
  Api api;
  User user = api.new_user("notion-refusals");
  json::array many;
  // kMostNotionBlocks + 1 paragraphs, one block over the limit.
  for (size_t i = 0; i <= kMostNotionBlocks; ++i) many.push_back(block("paragraph", "x"));
  {
    std::lock_guard lock(c.notion.mutex);
    c.notion.per_answer = 100;
    c.notion.pages[kPageId] = notion_page(kPageId, "Big");
    c.notion.children[kPageId] = many;
    std::string huge_id = "11111111-2222-3333-4444-555555555555";
    c.notion.pages[huge_id] = notion_page(huge_id, "Huge");
    // One paragraph over kMostImportBytes: few blocks, too many bytes.
    c.notion.children[huge_id] =
        json::array{block("paragraph", std::string(kMostImportBytes + 1, 'a'))};
  }
  ASSERT_EQ(c.connect("notion", user, c.notion.code), c.settings("notion=connected"));
  auto preview = [&](const std::string& page) {
    return c.call("POST", "/api/integrations/notion/preview",
                  {{"workspaceId", "ws-1"}, {"page", page}}, user);
  };
  struct Case {
    std::string page;
    int status;
    std::string code;
  };
  // A foreign host is bad_link even with a well-formed id; a well-formed id the fake lacks is
  // page_unavailable.
  const Case cases[] = {
      {"not a link", 400, "bad_link"},
      {"https://evil.example/Plan-0123456789abcdef0123456789abcdef", 400, "bad_link"},
      {"https://www.notion.so/Gone-99999999999999999999999999999999", 404, "page_unavailable"},
      {kPageId, 413, "page_too_large"},                             // 2,001 blocks
      {"11111111222233334444555555555555", 413, "page_too_large"},  // over 1 MiB
  };
  for (const auto& k : cases) {
    auto reply = preview(k.page);
    EXPECT_EQ(reply.status, k.status) << k.page << ": " << reply.body;
    EXPECT_EQ(code_of(reply), k.code) << k.page;
  }
  c.notion.busy = true;
  auto busy = preview(kPageId);
  EXPECT_EQ(busy.status, 429);
  EXPECT_EQ(code_of(busy), "rate_limited");
  c.notion.busy = false;

  // Notion no longer takes the token: the workspace is flagged until reconnected.
  c.notion.token_revoked = true;
  // A rejected token fails the call with reconnect_required and flags the workspace; a fresh
  // connect clears the flag.
  EXPECT_EQ(code_of(preview(kPageId)), "reconnect_required");
  auto listed = c.call("GET", "/api/integrations/notion", nullptr, user);
  EXPECT_EQ(listed.json().at("workspaces").at(0).at("reconnectRequired"), true);
  c.notion.token_revoked = false;
  ASSERT_EQ(c.connect("notion", user, c.notion.code), c.settings("notion=connected"));
  listed = c.call("GET", "/api/integrations/notion", nullptr, user);
  EXPECT_EQ(listed.json().at("workspaces").at(0).at("reconnectRequired"), false);

  // Disconnecting still succeeds and drops the workspace when the provider's revocation fails; the
  // reply says providerRevoked false and the fake saw one attempt.
  c.notion.revocation_fails = true;
  auto removed = c.call("DELETE", "/api/integrations/notion", {{"workspaceId", "ws-1"}}, user);
  ASSERT_EQ(removed.status, 200) << removed.body;
  EXPECT_EQ(removed.json().at("providerRevoked"), false);
  EXPECT_EQ(c.notion.revocations, 1);
  EXPECT_EQ(c.call("GET", "/api/integrations/notion", nullptr, user).json().at("workspaces"),
            json::array());
}

// A plain message with no user_profile, unlike the thread's root.
json::object message(const std::string& ts, const std::string& text, const std::string& user) {
  return {{"type", "message"}, {"ts", ts}, {"user", user}, {"text", text}};
}

TEST(Connectors, SlackPreviewsAPublicMessageOrThreadAndRefusesPrivateOnes) {
  Connectors c;
  Api api;
  User user = api.new_user("slack");
  const std::string root = "1767225600.000100";  // 2026-01-01 00:00 UTC
  {
    std::lock_guard lock(c.slack.mutex);
    c.slack.channels["C1"] = {{"id", "C1"}, {"name", "general"}, {"is_private", false}};
    c.slack.channels["C2"] = {{"id", "C2"}, {"name", "secret"}, {"is_private", true}};
    // The root carries a <url|label> link and a display name in user_profile; the expected
    // markdown shows both.
    json::array thread{json::object{{"ts", root},
                                    {"text", "Release notes: <https://example.com/r|the draft>"},
                                    {"user", "U1"},
                                    {"user_profile", {{"display_name", "ada"}}}}};
    // 204 replies after the root make 205 messages; the thread preview reports 200 and truncated.
    for (int i = 1; i <= 204; ++i) {
      thread.push_back(
          message("1767225600." + std::to_string(100200 + i), "reply " + std::to_string(i), "U2"));
    }
    // Threads are keyed channel/root ts.
    c.slack.threads["C1/" + root] = thread;
  }
  auto started = c.call("POST", "/api/integrations/slack/start", json::object(), user);
  EXPECT_TRUE(text_of(started, "url").starts_with("https://slack.com/oauth/v2/authorize?"));
  ASSERT_EQ(c.connect("slack", user, c.slack.code), c.settings("slack=connected"));
  auto listed = c.call("GET", "/api/integrations/slack", nullptr, user);
  EXPECT_EQ(listed.json().at("workspaces"),
            json::parse(R"([{"teamId":"T1","teamName":"Acme","userId":"U1",
                            "reconnectRequired":false}])"));

  // The link's p segment is the root ts without its dot: 1767225600.000100 becomes
  // p1767225600000100.
  std::string link = "https://acme.slack.com/archives/C1/p1767225600000100";
  auto preview = [&](const std::string& url, bool thread) {
    return c.call("POST", "/api/integrations/slack/preview",
                  {{"teamId", "T1"}, {"url", url}, {"includeThread", thread}}, user);
  };
  auto one = preview(link, false);
  ASSERT_EQ(one.status, 200) << one.body;
  json::value shown = one.json().at("preview");
  EXPECT_EQ(shown.at("title"), "Message in #general");
  EXPECT_EQ(shown.at("messageCount"), 1);
  EXPECT_EQ(shown.at("truncated"), false);
  // Bold display name, a middle dot and the time, a blank line, then the text with <url|label>
  // turned into [label](url).
  EXPECT_EQ(
      shown.at("markdown"),
      "**ada** · 2026-01-01 00:00 UTC\n\nRelease notes: [the draft](https://example.com/r)\n");

  auto thread = preview(link, true);
  ASSERT_EQ(thread.status, 200) << thread.body;
  EXPECT_EQ(thread.json().at("preview").at("messageCount"), 200);
  EXPECT_EQ(thread.json().at("preview").at("truncated"), true);
  EXPECT_EQ(thread.json().at("preview").at("title"), "Thread in #general");

  // Links to G or D ids, a private channel, an unknown channel, another host or a short timestamp
  // all get the same 400 bad_link.
  for (std::string refused : {std::string("https://acme.slack.com/archives/G1/p1767225600000100"),
                              std::string("https://acme.slack.com/archives/D1/p1767225600000100"),
                              std::string("https://acme.slack.com/archives/C2/p1767225600000100"),
                              std::string("https://acme.slack.com/archives/C9/p1767225600000100"),
                              std::string("https://evil.example/archives/C1/p1767225600000100"),
                              std::string("https://acme.slack.com/archives/C1/p17")}) {
    auto reply = preview(refused, false);
    EXPECT_EQ(reply.status, 400) << refused;
    EXPECT_EQ(code_of(reply), "bad_link") << refused;
  }

  std::string preview_id(shown.at("previewId").as_string());
  json::object save{
      {"previewId", preview_id}, {"teamId", "T1"}, {"workspaceId", nullptr}, {"folderId", nullptr}};
  auto saved = c.call("POST", "/api/integrations/slack/save", save, user);
  ASSERT_EQ(saved.status, 200) << saved.body;
  // Same rule as for Notion with a slack- prefix; a repeat save returns the same URL.
  EXPECT_EQ(text_of(saved, "noteUrl"), "/app/note?id=slack-" + preview_id);
  EXPECT_EQ(text_of(c.call("POST", "/api/integrations/slack/save", save, user), "noteUrl"),
            text_of(saved, "noteUrl"));

  c.slack.busy = true;
  auto limited = preview(link, false);
  EXPECT_EQ(limited.status, 429);
  c.slack.busy = false;

  // With revocation working, the reply says providerRevoked true.
  auto removed = c.call("DELETE", "/api/integrations/slack", {{"teamId", "T1"}}, user);
  ASSERT_EQ(removed.status, 200) << removed.body;
  EXPECT_EQ(removed.json().at("providerRevoked"), true);
}

}  // namespace
}  // namespace orvane::service::testing
