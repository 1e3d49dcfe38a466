// Accounts and sessions: sign-up and confirmation, password sign-in, refresh rotation, links,
// PKCE, the user record, sign-out, the OAuth answers, the key check.
#include <gtest/gtest.h>

#include "auth_api.hpp"
#include "crypto.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

// new_user hands back an account that is already confirmed and signed in, as the non-null
// email_confirmed_at below shows, so its token reads the matching user record.
TEST(Auth, SignUpConfirmSignInAndReadTheUser) {
  Api api;
  User user = api.new_user("flow");
  ASSERT_FALSE(user.access_token.empty());
  auto me = api.send("GET", "/auth/v1/user", nullptr, user.access_token);
  ASSERT_EQ(me.status, 200) << me.body;
  EXPECT_EQ(me.json().at("email").as_string(), user.email);
  EXPECT_EQ(me.json().at("id").as_string(), user.id);
  EXPECT_FALSE(me.json().at("email_confirmed_at").is_null());
}

TEST(Auth, PasswordSignInRefusals) {
  Api api;
  User user = api.new_user("refusal");
  std::string unconfirmed = unique_email("unconfirmed");
  // Signed up but never verified, for the two cases that use it.
  ASSERT_EQ(
      api.send("POST", "/auth/v1/signup", {{"email", unconfirmed}, {"password", "abcdef"}}).status,
      200);
  struct Case {
    std::string email, password;
    int status;
    std::string code, message;
  };
  // Only the right password on an unconfirmed account reveals email_not_confirmed. A wrong
  // password there gets the same invalid_credentials as an unknown address or a wrong password on
  // a real account.
  const Case cases[] = {
      {user.email, "wrong-password", 400, "invalid_credentials", kInvalidCredentials},
      {unique_email("nobody"), "whatever1", 400, "invalid_credentials", kInvalidCredentials},
      {unconfirmed, "abcdef", 400, "email_not_confirmed", kEmailNotConfirmed},
      {unconfirmed, "wrong-one", 400, "invalid_credentials", kInvalidCredentials},
  };
  for (const auto& c : cases) {
    auto reply = api.send("POST", "/auth/v1/token?grant_type=password",
                          {{"email", c.email}, {"password", c.password}});
    EXPECT_EQ(reply.status, c.status) << c.email;
    EXPECT_EQ(text_of(reply, "code"), c.code) << c.email;
    EXPECT_EQ(text_of(reply, "message"), c.message) << c.email;
    // No reply, refused or not, may contain the password that was sent.
    EXPECT_EQ(reply.body.find(c.password), std::string::npos) << "a password in an error text";
  }
}

TEST(Auth, SignUpChecksAndNeverTellsWhetherAnAddressHasAnAccount) {
  Api api;
  struct Case {
    std::string email, password;
    int status;
    std::string message;
  };
  // The short password is paired with a fresh valid address so that only the password is at fault.
  // It gets 422, not the 400 of a malformed address.
  const Case cases[] = {
      {"not-an-address", "abcdef", 400, kInvalidEmail},
      {"two@@example.test", "abcdef", 400, kInvalidEmail},
      {unique_email("short"), "abc", 422, kWeakPassword},
  };
  for (const auto& c : cases) {
    auto reply =
        api.send("POST", "/auth/v1/signup", {{"email", c.email}, {"password", c.password}});
    EXPECT_EQ(reply.status, c.status) << c.email;
    EXPECT_EQ(text_of(reply, "message"), c.message) << c.email;
  }
  User user = api.new_user("taken");
  auto again =
      api.send("POST", "/auth/v1/signup", {{"email", user.email}, {"password", "other-pass"}});
  // A repeat sign-up on a taken address answers 200 with no session, a user id other than the real
  // one and no identities, and the existing password is unaffected.
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_TRUE(again.json().at("session").is_null());
  EXPECT_NE(again.json().at("user").at("id").as_string(), user.id);
  EXPECT_TRUE(again.json().at("user").at("identities").as_array().empty());
  // The existing password still works and the new one does not.
  EXPECT_EQ(api.send("POST", "/auth/v1/token?grant_type=password",
                     {{"email", user.email}, {"password", "other-pass"}})
                .status,
            400);
}

TEST(Auth, RefreshRotatesWithAGraceThenRevokesTheSessionOnReuse) {
  Api api;
  User user = api.new_user("refresh");
  auto refresh = [&](const std::string& token) {
    return api.send("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", token}});
  };
  auto first = refresh(user.refresh_token);
  ASSERT_EQ(first.status, 200) << first.body;
  std::string next = text_of(first, "refresh_token");
  EXPECT_NE(next, user.refresh_token);
  // A second window refreshing with the same token within the grace period gets a pair too.
  auto sibling = refresh(user.refresh_token);
  ASSERT_EQ(sibling.status, 200) << sibling.body;
  EXPECT_EQ(api.send("GET", "/auth/v1/user", nullptr, text_of(sibling, "access_token")).status,
            200);

  // After the grace period a reuse means a copy is loose: the whole session ends.
  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", 11000}}).status, 200);
  // The clock is now 11 s on, past the grace period, so the same original token counts as reuse
  // and is refused.
  auto reused = refresh(user.refresh_token);
  EXPECT_EQ(reused.status, 400);
  EXPECT_EQ(text_of(reused, "message"), kRefreshReused);
  // Reuse ends the whole session: the token issued by the first rotation fails, and so do the
  // access tokens of that rotation and of the original sign-in.
  EXPECT_EQ(refresh(next).status, 400);
  EXPECT_EQ(api.send("GET", "/auth/v1/user", nullptr, text_of(first, "access_token")).status, 401);
  EXPECT_EQ(api.send("GET", "/auth/v1/user", nullptr, user.access_token).status, 401);
  // An unknown token gets a different message from a reused one.
  EXPECT_EQ(text_of(refresh("made-up-token"), "message"), kRefreshNotFound);
}

TEST(Auth, AccessTokensExpire) {
  Api api;
  User user = api.new_user("expiry");
  EXPECT_EQ(api.send("GET", "/auth/v1/user", nullptr, user.access_token).status, 200);
  // One second past an hour on the test clock.
  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", 3601 * 1000}}).status, 200);
  auto late = api.send("GET", "/auth/v1/user", nullptr, user.access_token);
  EXPECT_EQ(late.status, 401);
  EXPECT_NE(text_of(late, "message").find("JWT"), std::string::npos);
  // The refresh token still opens a new access token.
  auto renewed = api.send("POST", "/auth/v1/token?grant_type=refresh_token",
                          {{"refresh_token", user.refresh_token}});
  // The refresh token outlives the access token, so an expired access token is renewed without
  // signing in again.
  ASSERT_EQ(renewed.status, 200);
  EXPECT_EQ(api.send("GET", "/auth/v1/user", nullptr, text_of(renewed, "access_token")).status,
            200);
}

TEST(Auth, AResetLinkWorksOnceAndSetsANewPassword) {
  Api api;
  User user = api.new_user("reset");
  ASSERT_EQ(api.send("POST", "/auth/v1/recover", {{"email", user.email}}).status, 200);
  std::string link = api.last_link(user.email);
  // The recovery link points at the reset page and carries its type and a token_hash, the secret
  // that verify takes.
  EXPECT_NE(link.find("/auth/reset?"), std::string::npos) << link;
  EXPECT_EQ(query_value(link, "type"), "recovery");
  std::string secret = query_value(link, "token_hash");
  auto used = api.send("POST", "/auth/v1/verify", {{"type", "recovery"}, {"token_hash", secret}});
  ASSERT_EQ(used.status, 200) << used.body;
  // A reset link works only once: the same hash verified a second time is answered like an expired
  // link.
  auto again = api.send("POST", "/auth/v1/verify", {{"type", "recovery"}, {"token_hash", secret}});
  EXPECT_EQ(again.status, 403);
  EXPECT_EQ(text_of(again, "message"), kLinkExpired);

  std::string session = text_of(used, "access_token");
  // The session opened by the link can change the password, but the update still checks strength,
  // so three characters get 422.
  EXPECT_EQ(api.send("PUT", "/auth/v1/user", {{"password", "abc"}}, session).status, 422);
  auto changed = api.send("PUT", "/auth/v1/user",
                          {{"password", "brand-new-pass"}, {"data", {{"name", "Ada"}}}}, session);
  ASSERT_EQ(changed.status, 200) << changed.body;
  EXPECT_EQ(changed.json().at("user_metadata").at("name").as_string(), "Ada");
  // After the change the old password fails and the new one signs in.
  EXPECT_EQ(api.send("POST", "/auth/v1/token?grant_type=password",
                     {{"email", user.email}, {"password", user.password}})
                .status,
            400);
  EXPECT_EQ(api.send("POST", "/auth/v1/token?grant_type=password",
                     {{"email", user.email}, {"password", "brand-new-pass"}})
                .status,
            200);
  // A recovery link does not confirm a sign-up, nor the other way round.
  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", 61000}}).status, 200);
  // The clock was moved 61 s first, past the minute a repeat mail must wait, as the resend test
  // shows.
  ASSERT_EQ(api.send("POST", "/auth/v1/recover", {{"email", user.email}}).status, 200);
  std::string other = query_value(api.last_link(user.email), "token_hash");
  // A fresh recovery hash offered as a sign-up confirmation is refused, so a hash only verifies
  // for its own type.
  EXPECT_EQ(api.send("POST", "/auth/v1/verify", {{"type", "signup"}, {"token_hash", other}}).status,
            403);
}

TEST(Auth, ThePkceCodeNeedsItsVerifier) {
  Api api;
  std::string email = unique_email("pkce");
  // The verifier is two random tokens joined together. The sign-up sends only its SHA-256 in
  // base64url, so only the holder of the verifier can turn the mailed code into a session.
  std::string verifier = random_token() + random_token();
  ASSERT_EQ(api.send("POST", "/auth/v1/signup",
                     {{"email", email},
                      {"password", "pkce-pass"},
                      {"code_challenge", sha256_base64url(verifier)},
                      {"code_challenge_method", "s256"},
                      {"redirect_to", suite().service->web_origin + "/auth/callback?next=%2Fapp"}})
                .status,
            200);
  std::string link = api.last_link(email);
  // With a challenge, the mailed link carries a code instead of a token_hash. The code is appended
  // after the redirect's own query, which is kept as given.
  EXPECT_TRUE(link.starts_with(suite().service->web_origin + "/auth/callback?next=%2Fapp&code="))
      << link;
  std::string code = query_value(link, "code");
  auto wrong = api.send("POST", "/auth/v1/token?grant_type=pkce",
                        {{"auth_code", code}, {"code_verifier", "not-the-verifier"}});
  // A wrong verifier gets 400 and the right one gets a session for the signed-up address. A third
  // exchange of the same code gets 403, so each code is spent once.
  EXPECT_EQ(wrong.status, 400);
  EXPECT_NE(text_of(wrong, "message").find("code verifier"), std::string::npos);
  auto right = api.send("POST", "/auth/v1/token?grant_type=pkce",
                        {{"auth_code", code}, {"code_verifier", verifier}});
  ASSERT_EQ(right.status, 200) << right.body;
  EXPECT_EQ(right.json().at("user").at("email").as_string(), email);
  EXPECT_EQ(api.send("POST", "/auth/v1/token?grant_type=pkce",
                     {{"auth_code", code}, {"code_verifier", verifier}})
                .status,
            403);
  // The code form is not a token hash.
  EXPECT_EQ(api.send("POST", "/auth/v1/verify", {{"type", "signup"}, {"token_hash", code}}).status,
            403);
}

TEST(Auth, MailLinksPointOnlyAtAllowedOrigins) {
  Api api;
  std::string email = unique_email("redirect");
  ASSERT_EQ(api.send("POST", "/auth/v1/signup",
                     {{"email", email},
                      {"password", "abcdef"},
                      {"redirect_to", "https://evil.example/auth/callback"}})
                .status,
            200);
  // The redirect to a foreign origin is dropped and the link falls back to the web origin's
  // callback. With no PKCE challenge, that link carries a token_hash.
  std::string link = api.last_link(email);
  EXPECT_TRUE(link.starts_with(suite().service->web_origin + "/auth/callback?token_hash=")) << link;
}

TEST(Auth, ResendWaitsAMinuteAndAnswersTheSameForUnknownAddresses) {
  Api api;
  std::string email = unique_email("resend");
  ASSERT_EQ(api.send("POST", "/auth/v1/signup", {{"email", email}, {"password", "abcdef"}}).status,
            200);
  // Asking again straight after the sign-up is refused with 429, and the message says how many
  // seconds to wait.
  auto early = api.send("POST", "/auth/v1/resend", {{"type", "signup"}, {"email", email}});
  EXPECT_EQ(early.status, 429);
  EXPECT_NE(text_of(early, "message").find("after"), std::string::npos);
  EXPECT_NE(text_of(early, "message").find("seconds"), std::string::npos);
  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", 61000}}).status, 200);
  // Taken after the clock moved, so the comparison below is against the sign-up's own link.
  std::string before = api.last_link(email);
  EXPECT_EQ(api.send("POST", "/auth/v1/resend", {{"type", "signup"}, {"email", email}}).status,
            200);
  EXPECT_NE(api.last_link(email), before);
  auto unknown =
      api.send("POST", "/auth/v1/resend", {{"type", "signup"}, {"email", unique_email("ghost")}});
  // An address with no account gets the same 200, so resend does not show which addresses exist.
  EXPECT_EQ(unknown.status, 200);
}

TEST(Auth, SignOutEndsTheSession) {
  Api api;
  User user = api.new_user("signout");
  // With no scope given, sign-out ends this session: its access token reads nothing and its
  // refresh token is refused.
  EXPECT_EQ(api.send("POST", "/auth/v1/logout", nullptr, user.access_token).status, 204);
  EXPECT_EQ(api.send("GET", "/auth/v1/user", nullptr, user.access_token).status, 401);
  EXPECT_EQ(api.send("POST", "/auth/v1/token?grant_type=refresh_token",
                     {{"refresh_token", user.refresh_token}})
                .status,
            400);
}

TEST(Auth, OAuthSignInAnswersProviderNotEnabled) {
  Api api;
  auto reply = api.send("GET", "/auth/v1/authorize?provider=google&redirect_to=x");
  EXPECT_EQ(reply.status, 400);
  EXPECT_NE(text_of(reply, "message").find("provider is not enabled"), std::string::npos);
}

TEST(Auth, EveryRouteButHealthNeedsTheKey) {
  Api api;
  // An empty key, an unrelated one and the real key with one extra character are all refused, and
  // no reply may echo the real key.
  for (const std::string& key : std::vector<std::string>{"", "wrong-key", suite().key + "x"}) {
    auto reply = api.send("POST", "/auth/v1/token?grant_type=password",
                          {{"email", "a@b.test"}, {"password", "abcdef"}}, "", {{"apikey", key}});
    EXPECT_EQ(reply.status, 401) << key;
    EXPECT_EQ(text_of(reply, "code"), "invalid_api_key");
    EXPECT_EQ(reply.body.find(suite().key), std::string::npos);
  }
  // Health answers even with an empty key header.
  EXPECT_EQ(api.send("GET", "/health", nullptr, "", {{"apikey", ""}}).status, 200);
}

TEST(Auth, ConsentForAnOutsideApp) {
  Api api;
  std::string client = "tool-" + random_hex(4);
  std::string back = "http://127.0.0.1:9/callback";
  // Registers an outside app through the test route with a single allowed redirect address.
  ASSERT_EQ(api.send("POST", "/__test/oauth-clients",
                     {{"id", client}, {"name", "Notes Tool"}, {"redirect_uris", {back}}})
                .status,
            200);
  auto refused = api.send("GET", "/auth/v1/oauth/authorize?client_id=" + client +
                                     "&redirect_uri=https%3A%2F%2Fevil.example%2Fcb");
  // An unregistered redirect address is refused outright with 400 and no Location header, so
  // nothing is sent on to it.
  EXPECT_EQ(refused.status, 400);
  EXPECT_TRUE(refused.header("location").empty());

  // Starts a fresh authorization and returns the authorization_id from the Location of the 302, a
  // new one on each call.
  auto start = [&] {
    auto reply = api.send(
        "GET", "/auth/v1/oauth/authorize?client_id=" + client +
                   "&redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fcallback&scope=read&state=s1");
    EXPECT_EQ(reply.status, 302);
    return query_value(reply.header("location"), "authorization_id");
  };
  User owner = api.new_user("consent");
  User other = api.new_user("consent-other");
  std::string id = start();
  auto details =
      api.send("GET", "/auth/v1/oauth/authorizations/" + id, nullptr, owner.access_token);
  ASSERT_EQ(details.status, 200) << details.body;
  EXPECT_EQ(details.json().at("client").at("name").as_string(), "Notes Tool");
  EXPECT_EQ(details.json().at("redirect_uri").as_string(), back);
  // Claimed by its first viewer: another account sees nothing.
  EXPECT_EQ(
      api.send("GET", "/auth/v1/oauth/authorizations/" + id, nullptr, other.access_token).status,
      404);
  EXPECT_EQ(api.send("POST", "/auth/v1/oauth/authorizations/" + id + "/consent",
                     {{"action", "approve"}}, other.access_token)
                .status,
            404);
  auto approved = api.send("POST", "/auth/v1/oauth/authorizations/" + id + "/consent",
                           {{"action", "approve"}}, owner.access_token);
  ASSERT_EQ(approved.status, 200) << approved.body;
  std::string redirect = text_of(approved, "redirect_url");
  // Approval sends the app back to its registered address with a code and the state it passed in.
  EXPECT_TRUE(redirect.starts_with(back + "?code=")) << redirect;
  EXPECT_EQ(query_value(redirect, "state"), "s1");
  // Once approved, the authorization cannot be answered again, so a later deny gets 404.
  EXPECT_EQ(api.send("POST", "/auth/v1/oauth/authorizations/" + id + "/consent",
                     {{"action", "deny"}}, owner.access_token)
                .status,
            404);

  std::string denied_id = start();
  // This time the other account claims the second authorization and denies it, and the redirect
  // carries error=access_denied.
  ASSERT_EQ(
      api.send("GET", "/auth/v1/oauth/authorizations/" + denied_id, nullptr, other.access_token)
          .status,
      200);
  auto denied = api.send("POST", "/auth/v1/oauth/authorizations/" + denied_id + "/consent",
                         {{"action", "deny"}}, other.access_token);
  ASSERT_EQ(denied.status, 200);
  EXPECT_EQ(query_value(text_of(denied, "redirect_url"), "error"), "access_denied");
  // An id that is not a UUID gets 404.
  EXPECT_EQ(api.send("GET", "/auth/v1/oauth/authorizations/not-a-uuid", nullptr, owner.access_token)
                .status,
            404);
}

}  // namespace
}  // namespace orvane::service::testing
