// Who holds an account and its sessions: a sign-up that was never confirmed gives way to the
// next one, and sign-out everywhere, a password change and a reset by mail end the sessions
// they should.
#include <gtest/gtest.h>

#include "auth_api.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

HttpReply sign_in(Api& api, const std::string& email, const std::string& password) {
  return api.send("POST", "/auth/v1/token?grant_type=password",
                  {{"email", email}, {"password", password}});
}

// Another session of the same account, as a second device would open it.
User second_session(Api& api, const User& user) {
  User other = user;
  auto reply = sign_in(api, user.email, user.password);
  EXPECT_EQ(reply.status, 200) << reply.body;
  other.access_token = text_of(reply, "access_token");
  other.refresh_token = text_of(reply, "refresh_token");
  return other;
}

// Whether a session still works: its access token reads the user, and its refresh token
// opens a new pair (which is checked last, since it rotates the pair).
bool works(Api& api, const User& session) {
  bool reads = api.send("GET", "/auth/v1/user", nullptr, session.access_token).status == 200;
  bool refreshes = api.send("POST", "/auth/v1/token?grant_type=refresh_token",
                            {{"refresh_token", session.refresh_token}})
                       .status == 200;
  EXPECT_EQ(reads, refreshes) << "the access and refresh tokens of one session disagree";
  return reads && refreshes;
}

HttpReply verify(Api& api, const std::string& type, const std::string& link) {
  return api.send("POST", "/auth/v1/verify",
                  {{"type", type}, {"token_hash", query_value(link, "token_hash")}});
}

TEST(AccountTakeover, TheOwnersSignUpReplacesAnEarlierUnconfirmedOne) {
  Api api;
  std::string email = unique_email("owner");
  // Someone else signs up first with the owner's address; the link goes to the owner's mailbox.
  ASSERT_EQ(
      api.send("POST", "/auth/v1/signup",
               {{"email", email}, {"password", "squatter-pass"}, {"data", {{"name", "Squatter"}}}})
          .status,
      200);
  std::string squatters_link = api.last_link(email);
  ASSERT_FALSE(squatters_link.empty());

  // The owner signs up a moment later and confirms from the mailbox.
  auto owners =
      api.send("POST", "/auth/v1/signup",
               {{"email", email}, {"password", "owners-pass"}, {"data", {{"name", "Owner"}}}});
  ASSERT_EQ(owners.status, 200) << owners.body;
  EXPECT_TRUE(owners.json().at("session").is_null());
  std::string owners_link = api.last_link(email);
  ASSERT_NE(owners_link, squatters_link) << "the owner's sign-up mailed no link of its own";
  auto early = verify(api, "signup", squatters_link);
  EXPECT_EQ(early.status, 403) << "an earlier sign-up's link still confirms";
  EXPECT_EQ(text_of(early, "message"), kLinkExpired);
  auto confirmed = verify(api, "signup", owners_link);
  ASSERT_EQ(confirmed.status, 200) << confirmed.body;
  EXPECT_EQ(confirmed.json().at("user").at("user_metadata").at("name").as_string(), "Owner");

  auto squatter = sign_in(api, email, "squatter-pass");
  EXPECT_EQ(squatter.status, 400);
  EXPECT_EQ(text_of(squatter, "code"), "invalid_credentials");
  EXPECT_EQ(sign_in(api, email, "owners-pass").status, 200);
  // Once confirmed, a sign-up changes nothing and the links of before stay void.
  EXPECT_EQ(
      api.send("POST", "/auth/v1/signup", {{"email", email}, {"password", "late-pass"}}).status,
      200);
  EXPECT_EQ(sign_in(api, email, "late-pass").status, 400);
  EXPECT_EQ(sign_in(api, email, "owners-pass").status, 200);
  EXPECT_EQ(verify(api, "signup", squatters_link).status, 403);
}

TEST(AccountTakeover, AResetLinkOnAnUnconfirmedAddressDropsThePendingPassword) {
  Api api;
  std::string email = unique_email("reset-owner");
  ASSERT_EQ(
      api.send("POST", "/auth/v1/signup", {{"email", email}, {"password", "squatter-pass"}}).status,
      200);
  // The owner, who never signed up, asks for a reset and follows the mailed link.
  ASSERT_EQ(api.send("POST", "/auth/v1/recover", {{"email", email}}).status, 200);
  auto reset = verify(api, "recovery", api.last_link(email));
  ASSERT_EQ(reset.status, 200) << reset.body;
  EXPECT_EQ(sign_in(api, email, "squatter-pass").status, 400)
      << "the first party's password works once the owner proved the mailbox";
  ASSERT_EQ(api.send("PUT", "/auth/v1/user", {{"password", "owners-pass"}},
                     text_of(reset, "access_token"))
                .status,
            200);
  EXPECT_EQ(sign_in(api, email, "owners-pass").status, 200);
}

TEST(Sessions, SignOutEndsThisOneTheOthersOrAll) {
  struct Case {
    const char* scope;
    bool this_one_works, other_works;
  };
  const Case cases[] = {
      {"local", false, true},
      {"others", true, false},
      {"global", false, false},
  };
  Api api;
  for (const auto& c : cases) {
    User user = api.new_user(std::string("scope-") + c.scope);
    User other = second_session(api, user);
    auto out = api.send("POST", std::string("/auth/v1/logout?scope=") + c.scope, nullptr,
                        user.access_token);
    EXPECT_EQ(out.status, 204) << c.scope << ": " << out.body;
    EXPECT_EQ(works(api, user), c.this_one_works) << c.scope;
    EXPECT_EQ(works(api, other), c.other_works) << c.scope;
  }
}

TEST(Sessions, APasswordChangeEndsTheOtherSessions) {
  Api api;
  User user = api.new_user("change");
  User other = second_session(api, user);
  auto changed =
      api.send("PUT", "/auth/v1/user", {{"password", "changed-pass"}}, user.access_token);
  ASSERT_EQ(changed.status, 200) << changed.body;
  EXPECT_FALSE(works(api, other)) << "another device's session survived the change";
  EXPECT_TRUE(works(api, user)) << "the session that made the change ended";
  // Metadata alone leaves the sessions as they are.
  User third = second_session(api, User{user.email, "changed-pass", user.id, "", ""});
  ASSERT_EQ(
      api.send("PUT", "/auth/v1/user", {{"data", {{"theme", "dark"}}}}, third.access_token).status,
      200);
  EXPECT_TRUE(works(api, third));
}

TEST(Sessions, AResetByMailLinkEndsEverySessionOpenedBeforeIt) {
  Api api;
  User user = api.new_user("reset-all");
  User other = second_session(api, user);
  ASSERT_EQ(api.send("POST", "/auth/v1/recover", {{"email", user.email}}).status, 200);
  auto reset = verify(api, "recovery", api.last_link(user.email));
  ASSERT_EQ(reset.status, 200) << reset.body;
  EXPECT_FALSE(works(api, user));
  EXPECT_FALSE(works(api, other));
  User resetting{user.email, user.password, user.id, text_of(reset, "access_token"),
                 text_of(reset, "refresh_token")};
  ASSERT_EQ(api.send("PUT", "/auth/v1/user", {{"password", "after-reset"}}, resetting.access_token)
                .status,
            200);
  EXPECT_TRUE(works(api, resetting)) << "the session the link opened ended";
  EXPECT_EQ(sign_in(api, user.email, "after-reset").status, 200);
}

}  // namespace
}  // namespace orvane::service::testing
