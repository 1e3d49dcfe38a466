// Stored files: upload, replace, read, remove, owners only, and signed read addresses that
// work without a session until they expire.
#include <gtest/gtest.h>

#include "service_fixture.hpp"
#include "storage_api.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

TEST(Storage, OwnersUploadReplaceReadAndSign) {
  Api api;
  HttpClient raw("127.0.0.1", suite().port());
  User owner = api.new_user("files");
  User other = api.new_user("files-other");
  auto send = [&](const User& user, const std::string& method, const std::string& path,
                  const std::string& body = "", std::string type = "audio/webm") {
    return raw.send(method, "/storage/v1/object/" + path, body,
                    {{"apikey", suite().key},
                     {"authorization", "Bearer " + user.access_token},
                     {"content-type", type}});
  };
  const std::string audio("\x00\x01\xff binary \x00 bytes", 18);
  EXPECT_EQ(send(owner, "POST", "voice/2026/take.webm", audio).status, 201);
  auto again = send(owner, "POST", "voice/2026/take.webm", "other");
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.json().at("code").as_string(), "23505");
  auto read = send(owner, "GET", "voice/2026/take.webm");
  ASSERT_EQ(read.status, 200);
  EXPECT_EQ(read.body, audio);
  EXPECT_EQ(read.header("content-type"), "audio/webm");
  EXPECT_EQ(send(owner, "PUT", "voice/2026/take.webm", "replaced", "text/plain").status, 200);
  EXPECT_EQ(send(owner, "GET", "voice/2026/take.webm").body, "replaced");

  EXPECT_EQ(send(other, "GET", "voice/2026/take.webm").status, 404);
  EXPECT_EQ(send(other, "DELETE", "voice/2026/take.webm").status, 404);
  EXPECT_EQ(
      send(other, "POST", "sign/voice/2026/take.webm", R"({"expiresIn":60})", "application/json")
          .status,
      404);
  for (std::string bad : {"voice/../x", "voice//x", "Voice/x", "voice", "voice/./x"}) {
    EXPECT_EQ(send(owner, "POST", bad, "x").status, 400) << bad;
  }

  auto signed_reply =
      send(owner, "POST", "sign/voice/2026/take.webm", R"({"expiresIn":60})", "application/json");
  ASSERT_EQ(signed_reply.status, 200) << signed_reply.body;
  std::string address = std::string(signed_reply.json().at("signedURL").as_string());
  auto fetched = raw.send("GET", address);  // no key, no session
  EXPECT_EQ(fetched.status, 200);
  EXPECT_EQ(fetched.body, "replaced");
  EXPECT_EQ(raw.send("GET", address.substr(0, address.size() - 2) + "xx").status, 400);
  std::string moved = address;
  moved.replace(moved.find("take.webm"), 9, "else.webm");
  EXPECT_EQ(raw.send("GET", moved).status, 400) << "a signature names one object";
  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", 61000}}).status, 200);
  auto expired = raw.send("GET", address);
  EXPECT_EQ(expired.status, 400);
  EXPECT_EQ(expired.json().at("message").as_string(), kSignatureInvalid);

  EXPECT_EQ(send(owner, "DELETE", "voice/2026/take.webm").status, 200);
  EXPECT_EQ(send(owner, "GET", "voice/2026/take.webm").status, 404);
}

}  // namespace
}  // namespace orvane::service::testing
