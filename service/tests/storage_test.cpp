// Stored files: upload, replace, read, remove, owners only, and signed read addresses that
// work without a session until they expire.
#include <gtest/gtest.h>

#include <boost/url/encode.hpp>
#include <boost/url/rfc/pchars.hpp>

#include "raw_connection.hpp"
#include "service_fixture.hpp"
#include "storage_api.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

// Walks one object through create, refused re-create, read, replace, foreign access, bad names,
// signing, tampering, expiry and delete, in that order, because each step depends on the state the
// one before left.
TEST(Storage, OwnersUploadReplaceReadAndSign) {
  Api api;
  HttpClient raw("127.0.0.1", suite().port());
  User owner = api.new_user("files");
  User other = api.new_user("files-other");
  // Sends every request with the key, the given user's token and a content type. Paths are passed
  // as written, without encoding.
  auto send = [&](const User& user, const std::string& method, const std::string& path,
                  const std::string& body = "", std::string type = "audio/webm") {
    return raw.send(method, "/storage/v1/object/" + path, body,
                    {{"apikey", suite().key},
                     {"authorization", "Bearer " + user.access_token},
                     {"content-type", type}});
  };
  // The explicit length of 18 keeps the embedded NUL bytes; without it the string would stop at
  // the first NUL.
  const std::string audio("\x00\x01\xff binary \x00 bytes", 18);
  EXPECT_EQ(send(owner, "POST", "voice/2026/take.webm", audio).status, 201);
  // POST only creates. A second POST to a name already taken is refused with 409 and an error
  // code, and the stored bytes stay as they were.
  auto again = send(owner, "POST", "voice/2026/take.webm", "other");
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.json().at("code").as_string(), "23505");
  auto read = send(owner, "GET", "voice/2026/take.webm");
  ASSERT_EQ(read.status, 200);
  EXPECT_EQ(read.body, audio);
  EXPECT_EQ(read.header("content-type"), "audio/webm");
  // PUT replaces both the bytes and the stored content type.
  EXPECT_EQ(send(owner, "PUT", "voice/2026/take.webm", "replaced", "text/plain").status, 200);
  EXPECT_EQ(send(owner, "GET", "voice/2026/take.webm").body, "replaced");

  // A non-owner gets 404 for read, delete and signing alike, so the answer does not tell whether
  // the object exists.
  EXPECT_EQ(send(other, "GET", "voice/2026/take.webm").status, 404);
  EXPECT_EQ(send(other, "DELETE", "voice/2026/take.webm").status, 404);
  EXPECT_EQ(
      send(other, "POST", "sign/voice/2026/take.webm", R"({"expiresIn":60})", "application/json")
          .status,
      404);
  // Each name breaks a path rule: a dot-dot segment, an empty segment, an upper-case bucket, a
  // bucket with no object, and a single-dot segment.
  for (std::string bad : {"voice/../x", "voice//x", "Voice/x", "voice", "voice/./x"}) {
    EXPECT_EQ(send(owner, "POST", bad, "x").status, 400) << bad;
  }

  auto signed_reply =
      send(owner, "POST", "sign/voice/2026/take.webm", R"({"expiresIn":60})", "application/json");
  ASSERT_EQ(signed_reply.status, 200) << signed_reply.body;
  std::string address = std::string(signed_reply.json().at("signedURL").as_string());
  // Sent with no headers at all, so only the signature in the address can grant the read.
  auto fetched = raw.send("GET", address);  // no key, no session
  EXPECT_EQ(fetched.status, 200);
  EXPECT_EQ(fetched.body, "replaced");
  // Spoiling the last two characters of the address must get the read refused.
  EXPECT_EQ(raw.send("GET", address.substr(0, address.size() - 2) + "xx").status, 400);
  std::string moved = address;
  // Swaps in another 9-character object name while keeping the signature, to check that the
  // signature is bound to one object.
  moved.replace(moved.find("take.webm"), 9, "else.webm");
  EXPECT_EQ(raw.send("GET", moved).status, 400) << "a signature names one object";
  // The test clock hook moves the service's time 61 s forward, one second past the signature's 60
  // s life.
  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", 61000}}).status, 200);
  auto expired = raw.send("GET", address);
  EXPECT_EQ(expired.status, 400);
  EXPECT_EQ(expired.json().at("message").as_string(), kSignatureInvalid);

  EXPECT_EQ(send(owner, "DELETE", "voice/2026/take.webm").status, 200);
  EXPECT_EQ(send(owner, "GET", "voice/2026/take.webm").status, 404);
}

// An owner's requests for stored files, with names given as they are stored.
struct Files {
  // Has a default, so tests can build a Files with only .owner designated.
  HttpClient raw{"127.0.0.1", suite().port()};
  User owner;
  HttpReply send(const std::string& method, const std::string& bucket, const std::string& name,
                 const std::string& body = "", const std::string& type = "application/json") {
    // Encoding with pchars keeps ?, # and % inside the one path segment. A slash in a name would
    // be encoded as well, not split into segments.
    std::string target =
        "/storage/v1/object/" + bucket + "/" + boost::urls::encode(name, boost::urls::pchars);
    return raw.send(method, target, body,
                    {{"apikey", suite().key},
                     {"authorization", "Bearer " + owner.access_token},
                     {"content-type", type}});
  }
  HttpReply sign(const std::string& bucket, const std::string& name, const std::string& body) {
    std::string target =
        "/storage/v1/object/sign/" + bucket + "/" + boost::urls::encode(name, boost::urls::pchars);
    return raw.send("POST", target, body,
                    {{"apikey", suite().key},
                     {"authorization", "Bearer " + owner.access_token},
                     {"content-type", "application/json"}});
  }
  std::string signed_address(const std::string& bucket, const std::string& name) {
    auto made = sign(bucket, name, R"({"expiresIn":600})");
    // On failure this returns the status and body instead of an address, so the caller's GET fails
    // and its message shows why.
    if (made.status != 200) return "sign answered " + std::to_string(made.status) + made.body;
    return std::string(made.json().at("signedURL").as_string());
  }
};

// An answer far larger than the socket takes at once: the worker sends what it can, the
// listener's thread the rest, and the connection then answers the request that came behind
// it on the same connection.
TEST(Storage, AnAnswerLargerThanTheSocketTakesArrivesWholeAndTheConnectionGoesOn) {
  Api api;
  User owner = api.new_user("files-large");
  // 6 MiB, far more than a single socket write takes.
  std::string large(6 * 1024 * 1024, '\0');
  // A varying byte pattern, so a chunk that is sent twice, dropped or out of order changes the
  // body.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 7919) % 251);
  HttpClient upload("127.0.0.1", suite().port());
  auto stored = upload.send("POST", "/storage/v1/object/big/large.bin", large,
                            {{"apikey", suite().key},
                             {"authorization", "Bearer " + owner.access_token},
                             {"content-type", "application/octet-stream"}});
  ASSERT_EQ(stored.status, 201) << stored.body;
  // Each header block ends with the blank line that closes a request, so the two requests can be
  // sent back to back.
  std::string headers = "Host: 127.0.0.1\r\napikey: " + suite().key + "\r\nauthorization: Bearer " +
                        owner.access_token + "\r\n\r\n";
  // Uses its own loopback source address, so this connection counts as a separate client.
  RawConnection connection("127.0.0.9", suite().port());
  ASSERT_TRUE(connection.connected());
  // Both requests at once: the second waits in the server's buffer behind the first answer.
  ASSERT_TRUE(connection.send("GET /storage/v1/object/big/large.bin HTTP/1.1\r\n" + headers +
                              "GET /auth/v1/user HTTP/1.1\r\n" + headers));
  // read_reply takes exactly one reply off the stream. The second call must find the next reply
  // right after the large body.
  auto read = connection.read_reply();
  ASSERT_EQ(read.status, 200);
  EXPECT_EQ(read.body.size(), large.size());
  // Using EXPECT_TRUE on the comparison keeps a mismatch from printing both 6 MiB bodies.
  EXPECT_TRUE(read.body == large);
  auto next = connection.read_reply();
  ASSERT_EQ(next.status, 200) << next.body;
  EXPECT_EQ(next.json().at("id").as_string(), owner.id);
}

TEST(Storage, SignedAddressesReadNamesWithReservedCharacters) {
  Api api;
  Files files{.owner = api.new_user("files-names")};
  // Each name holds a character with a meaning in a URL: query, fragment, escape, space and form
  // signs, a literal %41 that must not be decoded, and non-ASCII UTF-8 bytes.
  for (std::string name : {"a?b.txt", "a#b.txt", "50%.txt", "with space & more+.txt",
                           "%41 stays.txt", "caf\xc3\xa9.txt"}) {
    ASSERT_EQ(files.send("POST", "notes", name, "bytes of " + name, "text/plain").status, 201)
        << name;
    EXPECT_EQ(files.send("GET", "notes", name).body, "bytes of " + name) << name;
    // The signed address must carry the name in a form the service decodes back to the same
    // object.
    std::string address = files.signed_address("notes", name);
    auto fetched = files.raw.send("GET", address);
    EXPECT_EQ(fetched.status, 200) << name << " at " << address << ": " << fetched.body;
    EXPECT_EQ(fetched.body, "bytes of " + name) << name << " at " << address;
  }
}

TEST(Storage, ExpiresInMustBeAWholeNumberOfSeconds) {
  Api api;
  Files files{.owner = api.new_user("files-expiry")};
  ASSERT_EQ(files.send("POST", "notes", "x.txt", "x", "text/plain").status, 201);
  // Refused values: a fraction, a string, a missing field, a boolean, null, zero, a negative, one
  // above the largest accepted value, a value too large for a signed 64-bit integer, and 6e1,
  // which equals 60 but is written with an exponent.
  for (std::string body : {R"({"expiresIn":60.5})", R"({"expiresIn":"60"})", R"({})",
                           R"({"expiresIn":true})", R"({"expiresIn":null})", R"({"expiresIn":0})",
                           R"({"expiresIn":-5})", R"({"expiresIn":604801})",
                           R"({"expiresIn":18446744073709551615})", R"({"expiresIn":6e1})"}) {
    auto refused = files.sign("notes", "x.txt", body);
    EXPECT_EQ(refused.status, 400) << body << ": " << refused.body;
    EXPECT_EQ(refused.json().at("code").as_string(), "22023") << body;
    EXPECT_EQ(refused.json().at("message").as_string(), kBadExpiresIn) << body;
  }
  // Both bounds themselves are accepted: 1 and 604800.
  for (std::string body : {R"({"expiresIn":1})", R"({"expiresIn":604800})"}) {
    EXPECT_EQ(files.sign("notes", "x.txt", body).status, 200) << body;
  }
}

TEST(Storage, StoredBytesNeverRunAsPagesOfTheServiceOrigin) {
  Api api;
  Files files{.owner = api.new_user("files-types")};
  struct Case {
    std::string uploaded, served;
    bool download;
  };
  // Types a browser could render or run as a page are served as octet-stream and as a download;
  // this includes upper case, a parameter and a comma list. Other types are served with the type
  // they were uploaded with.
  const std::vector<Case> cases = {
      {"text/html", "application/octet-stream", true},
      {"TEXT/HTML; charset=utf-8", "application/octet-stream", true},
      {"image/svg+xml", "application/octet-stream", true},
      {"application/xhtml+xml", "application/octet-stream", true},
      {"text/xml", "application/octet-stream", true},
      {"application/xml", "application/octet-stream", true},
      {"application/javascript", "application/octet-stream", true},
      {"text/html, image/png", "application/octet-stream", true},
      {"image/png", "image/png", false},
      {"audio/webm", "audio/webm", false},
      {"text/plain; charset=utf-8", "text/plain; charset=utf-8", false},
      {"application/pdf", "application/pdf", false},
  };
  // An SVG with a script, the same bytes in every case, so only the declared type differs between
  // cases.
  const std::string page = "<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script>";
  int n = 0;
  for (const auto& c : cases) {
    std::string name = "page-" + std::to_string(++n);
    ASSERT_EQ(files.send("POST", "attachments", name, page, c.uploaded).status, 201) << c.uploaded;
    std::string address = files.signed_address("attachments", name);
    // The session read and the signed read must both carry the same headers.
    for (const auto& read :
         {files.send("GET", "attachments", name), files.raw.send("GET", address)}) {
      ASSERT_EQ(read.status, 200) << c.uploaded;
      EXPECT_EQ(read.body, page);
      EXPECT_EQ(read.header("content-type"), c.served) << c.uploaded;
      EXPECT_EQ(read.header("x-content-type-options"), "nosniff") << c.uploaded;
      // nosniff and a sandbox policy are sent on every read, whatever the type.
      EXPECT_EQ(read.header("content-security-policy"), "sandbox") << c.uploaded;
      // Types served inline are expected to have an empty content-disposition.
      EXPECT_EQ(read.header("content-disposition"), c.download ? "attachment" : "") << c.uploaded;
    }
  }
}

}  // namespace
}  // namespace orvane::service::testing
