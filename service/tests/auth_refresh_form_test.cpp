// The token refresh as a page sends it across origins without a preflight: a form-encoded body
// and the publishable key in the query. The JSON form keeps working; a refresh token is never
// taken from the address, and the key in the query opens no other route.
#include <gtest/gtest.h>

#include "auth_api.hpp"
#include "form_fields.hpp"
#include "service_fixture.hpp"
#include "text.hpp"

namespace orvane::service::testing {
namespace {

// A form-encoded body is one of the content types a browser may send across origins without a
// preflight. The charset parameter is kept so the server has to match the media type while
// ignoring its parameters.
constexpr const char* kFormType = "application/x-www-form-urlencoded;charset=UTF-8";
// The path already carries a query, so key_in_query appends with "&" and never with "?".
constexpr const char* kRefreshPath = "/auth/v1/token?grant_type=refresh_token";

// Builds the refresh path with the key percent-encoded in the query. Passing suite().key + "x"
// gives the near-miss wrong key used in the refusal cases.
std::string key_in_query(const std::string& path, const std::string& key = suite().key) {
  return path + "&apikey=" + percent_encode(key);
}

// The request carries only a content type and an origin, with no key header, so the key in the
// query is what admits it. The no-key case in the refusals test shows the same request without
// that key gets 401.
TEST(RefreshForm, AFormRefreshWithTheKeyInTheQueryRotatesAndNamesTheOrigin) {
  Api api;
  User user = api.new_user("form-refresh");
  auto reply = api.send_exact("POST", key_in_query(kRefreshPath),
                              "refresh_token=" + percent_encode(user.refresh_token),
                              {{"content-type", kFormType}, {"origin", kDesktopPageOrigin}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  // The allowed origin comes back as the page's own origin, which a page reading the reply across
  // origins needs.
  EXPECT_EQ(reply.header("access-control-allow-origin"), kDesktopPageOrigin);
  std::string next = text_of(reply, "refresh_token");
  EXPECT_FALSE(next.empty());
  // The form path has to issue a fresh refresh token rather than hand the old one back.
  EXPECT_NE(next, user.refresh_token);
  EXPECT_EQ(api.send("GET", "/auth/v1/user", nullptr, text_of(reply, "access_token")).status, 200);
  // The new token goes on in the JSON form, with the key in its header.
  auto json_form = api.send("POST", kRefreshPath, {{"refresh_token", next}});
  ASSERT_EQ(json_form.status, 200) << json_form.body;
  // A second rotation shows that a token issued through the form is an ordinary refresh token for
  // the JSON path.
  EXPECT_NE(text_of(json_form, "refresh_token"), next);
}

TEST(RefreshForm, ARefreshTokenInTheAddressIsRefusedAndLeftUnused) {
  Api api;
  User user = api.new_user("query-refresh");
  // The token rides as a second query parameter after grant_type, percent-encoded like a form
  // value.
  const std::string in_query =
      std::string(kRefreshPath) + "&refresh_token=" + percent_encode(user.refresh_token);
  struct Case {
    const char* name;
    std::string body;
    std::map<std::string, std::string> headers;
  };
  // Each case sends the token in the address. The second and third also carry a valid body, so the
  // refusal must come from the query alone and not from a missing body.
  const Case cases[] = {
      {"alone, key in the header", "", {{"apikey", suite().key}}},
      {"beside the same token in a form body",
       "refresh_token=" + percent_encode(user.refresh_token),
       {{"apikey", suite().key}, {"content-type", kFormType}}},
      {"beside the same token in a JSON body",
       boost::json::serialize(boost::json::value({{"refresh_token", user.refresh_token}})),
       {{"apikey", suite().key}, {"content-type", "application/json"}}},
  };
  for (const auto& c : cases) {
    auto reply = api.send_exact("POST", in_query, c.body, c.headers);
    EXPECT_EQ(reply.status, 400) << c.name << ": " << reply.body;
    EXPECT_EQ(text_of(reply, "message"), kRefreshTokenInQuery) << c.name;
    // The error body must not echo the token back.
    EXPECT_EQ(reply.body.find(user.refresh_token), std::string::npos) << c.name;
  }
  // Had any of them used the token, using it now, past the reuse grace, would end the session.
  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", 11000}}).status, 200);
  auto body_refresh = api.send("POST", kRefreshPath, {{"refresh_token", user.refresh_token}});
  EXPECT_EQ(body_refresh.status, 200) << body_refresh.body;
}

TEST(RefreshForm, RefusalsOfTheFormAndOfTheKeyInTheQuery) {
  Api api;
  User user = api.new_user("form-refusals");
  const std::string token = "refresh_token=" + percent_encode(user.refresh_token);
  const std::string password_form =
      "email=" + percent_encode(user.email) + "&password=" + percent_encode(user.password);
  struct Case {
    const char* name;
    std::string path;
    std::string body;
    std::map<std::string, std::string> headers;
    int status;
    std::string code;
  };
  // The first four cases all fail the key check with 401: a near-miss key, no key at all, and the
  // valid key in the query of routes other than the refresh, which shows the query key opens only
  // that route. The last four reach the parsing: a form on the password sign-in is not read as
  // fields, while a repeated token, a missing one and the invalid escape %zz each get their own
  // code.
  const Case cases[] = {
      {"a wrong key in the query",
       key_in_query(kRefreshPath, suite().key + "x"),
       token,
       {{"content-type", kFormType}},
       401,
       "invalid_api_key"},
      {"no key at all", kRefreshPath, token, {{"content-type", kFormType}}, 401, "invalid_api_key"},
      {"the key in the query of a password sign-in",
       key_in_query("/auth/v1/token?grant_type=password"),
       password_form,
       {{"content-type", kFormType}},
       401,
       "invalid_api_key"},
      {"the key in the query of a user read",
       "/auth/v1/user?apikey=" + percent_encode(suite().key),
       "",
       {{"authorization", "Bearer " + user.access_token}},
       401,
       "invalid_api_key"},
      {"a form body on a password sign-in",
       "/auth/v1/token?grant_type=password",
       password_form,
       {{"apikey", suite().key}, {"content-type", kFormType}},
       400,
       "22P02"},
      {"a form naming the token twice",
       key_in_query(kRefreshPath),
       token + "&" + token,
       {{"content-type", kFormType}},
       400,
       "validation_failed"},
      {"a form without the token",
       key_in_query(kRefreshPath),
       "other=1",
       {{"content-type", kFormType}},
       400,
       "refresh_token_not_found"},
      {"a form with a broken escape",
       key_in_query(kRefreshPath),
       "refresh_token=%zz",
       {{"content-type", kFormType}},
       400,
       "validation_failed"},
  };
  for (const auto& c : cases) {
    auto reply = api.send_exact("POST", c.path, c.body, c.headers);
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
    EXPECT_EQ(text_of(reply, "code"), c.code) << c.name;
  }
  // None of them rotated the token: it still refreshes as a first use, past the reuse grace.
  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", 11000}}).status, 200);
  EXPECT_EQ(api.send("POST", kRefreshPath, {{"refresh_token", user.refresh_token}}).status, 200);
}

// Calls the parsing helpers directly on an HttpRequest, with no round trip to the service.
TEST(RefreshForm, TheFormMediaTypeIsReadWithoutItsParameters) {
  struct Case {
    const char* type;
    bool form;
  };
  // The type is matched case-insensitively, with spaces allowed before the parameter, but only as
  // a whole token. A longer name that starts with the form type reads as no form, and so do
  // another type and an empty header.
  const Case cases[] = {
      {"application/x-www-form-urlencoded", true},
      {"Application/X-WWW-Form-Urlencoded ; charset=UTF-8", true},
      {"application/json", false},
      {"application/x-www-form-urlencoded-not", false},
      {"text/plain", false},
      {"", false},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.headers["content-type"] = c.type;
    EXPECT_EQ(has_form_body(request), c.form) << c.type;
  }
  // Values are decoded as form fields: %2B becomes "+" and a bare "+" becomes a space, so
  // "a%2Bb+c" reads as "a+b c". "empty=" gives an empty string, and "bare", which has no "=",
  // still appears as a key.
  auto fields = form_object("refresh_token=a%2Bb+c&empty=&bare");
  ASSERT_TRUE(fields);
  EXPECT_EQ(string_field(*fields, "refresh_token"), "a+b c");
  EXPECT_EQ(string_field(*fields, "empty"), "");
  EXPECT_TRUE(fields->contains("bare"));
}

}  // namespace
}  // namespace orvane::service::testing
