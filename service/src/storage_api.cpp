/*
 * Serves stored objects under the storage prefix. Plain reads, uploads, replacements and deletions
 * run as the calling user through as_caller. Signing mints a time-limited token that lets a GET
 * with no key read one object. Every request's remainder is first checked as bucket/path by
 * object_name, and a leading sign part selects signing: POST mints a token and GET reads with it.
 * Content crosses the database as hex text, encoded by hex_of on the way in and decoded by
 * bytes_of_hex on the way out. Tokens are stored and matched in token_digest_param's form, not as
 * the raw text.
 */
#include "storage_api.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/pchars.hpp>
#include <charconv>
#include <regex>

#include "crypto.hpp"
#include "data_api.hpp"
#include "routes.hpp"
#include "stored_file_response.hpp"
#include "text.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

struct ObjectName {
  std::string bucket, path;
};

// A lowercase letter or digit comes first, followed by up to 62 lowercase letters, digits, '_' or
// '-', for 1 to 63 characters in all. For example, My-Bucket fails. The regex is built once.
bool valid_bucket(const std::string& bucket) {
  static const std::regex pattern("^[a-z0-9][a-z0-9_-]{0,62}$");
  return std::regex_match(bucket, pattern);
}

// bucket/path with every path segment non-empty and neither "." nor "..".
std::optional<ObjectName> object_name(const std::string& rest) {
  // The first slash splits the bucket from the path, so avatars/u1/me.png gives bucket avatars and
  // path u1/me.png. A leading slash leaves an empty bucket, which the regex refuses.
  size_t slash = rest.find('/');
  if (slash == std::string::npos) return std::nullopt;
  ObjectName name{rest.substr(0, slash), rest.substr(slash + 1)};
  if (!valid_bucket(name.bucket) || name.path.empty() || name.path.size() > 1024)
    return std::nullopt;
  size_t start = 0;
  while (true) {
    size_t end = name.path.find('/', start);
    // At the last segment end is npos, and the npos count takes the rest of the path.
    std::string segment = name.path.substr(start, end == std::string::npos ? end : end - start);
    // Empty segments catch '//' and a trailing slash. Backslashes and NUL bytes inside a segment
    // are refused too.
    if (segment.empty() || segment == "." || segment == ".." ||
        segment.find_first_of(std::string("\\\0", 2)) != std::string::npos) {
      return std::nullopt;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Control bytes anywhere in the path are refused as well, on top of the segment rules.
  for (unsigned char c : name.path) {
    if (c < 0x20 || c == 0x7f) return std::nullopt;
  }
  return name;
}

// The bytea literal form a bound parameter takes.
std::string hex_of(const std::string& bytes) { return "\\x" + hex_lower(bytes); }

// The reverse of hex_of: an optional \x prefix is dropped, and each pair of hex digits becomes one
// byte. A trailing odd digit is ignored.
std::string bytes_of_hex(std::string_view hex) {
  if (hex.starts_with("\\x")) hex.remove_prefix(2);
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    unsigned value = 0;
    std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    out += static_cast<char>(value);
  }
  return out;
}

// Expects the {hex, type} object that read_object builds.
HttpResponse bytes_response(const json::value& value) {
  return stored_file_response(std::string(value.at("type").as_string()),
                              bytes_of_hex(value.at("hex").as_string()));
}

// The object's address with each segment percent-encoded, so a name holding "?", "#" or "%"
// reads back as itself.
std::string encoded_object_path(const ObjectName& name) {
  // Example: bucket docs with path "a b/x?.txt" gives docs/a%20b/x%3F.txt. The loop ends when
  // start passes the end of the last segment.
  std::string out = name.bucket;
  size_t start = 0;
  while (start <= name.path.size()) {
    size_t end = std::min(name.path.find('/', start), name.path.size());
    out += '/';
    out += boost::urls::encode(std::string_view(name.path).substr(start, end - start),
                               boost::urls::pchars);
    start = end + 1;
  }
  return out;
}

// expiresIn: a whole number of seconds from 1 to seven days; anything else is refused.
Outcome<int64_t> signed_seconds(const json::object& body) {
  // Only a JSON integer counts, so 60.0 or the string "60" is refused, as is a number too large
  // for int64.
  const auto* given = body.if_contains("expiresIn");
  if (!given || !given->is_int64() || given->as_int64() < 1 ||
      given->as_int64() > kMaxSignedSeconds) {
    return api_error(400, "22023", kBadExpiresIn);
  }
  return given->as_int64();
}

Outcome<json::value> read_object(RequestTx& tx, const ObjectName& name) {
  // Content leaves the database as hex text, which bytes_response decodes.
  auto rows = tx.db().exec(
      "SELECT encode(content, 'hex'), content_type FROM data.storage_objects"
      " WHERE bucket = $1 AND path = $2",
      {name.bucket, name.path});
  if (!rows) return rows.error();
  // Anything but exactly one matching row answers 404.
  if (rows->rows() != 1) return api_error(404, "not_found", kObjectNotFound);
  return json::value({{"hex", rows->text(0, 0)}, {"type", rows->text(0, 1)}});
}

}  // namespace

// The router lets a request matching all three tests through without the apikey check.
bool is_signed_read(const HttpRequest& request) {
  return request.method == "GET" && request.path.starts_with(kSignedReadPrefix) &&
         request.query_value("token").has_value();
}

HttpResponse handle_storage_request(ServiceContext& context, const HttpRequest& request,
                                    const std::string& rest) {
  // After the sign part, the rest is checked as an object name exactly as for other methods.
  bool sign = rest.starts_with(kStorageSignPart);
  auto name = object_name(sign ? rest.substr(kStorageSignPart.size()) : rest);
  if (!name) return error_response(api_error(400, "invalid_path", kBadObjectPath));

  if (sign && request.method == "GET") {
    std::string token = request.query_value("token").value_or("");
    // The signature is looked up under the auth role. The transaction then becomes the signature's
    // owner, so the object is read with that user's rights. A signature whose expires_at_ms is at
    // or before now does not match.
    auto read = context.in_transaction([&](RequestTx& tx) -> Outcome<json::value> {
      if (auto role = tx.become_auth(); !role) return role.error();
      auto owner = tx.db().exec(
          "SELECT user_id FROM auth.storage_signatures WHERE token_hash = $1::bytea"
          " AND bucket = $2 AND path = $3 AND expires_at_ms > $4::bigint",
          {token_digest_param(token), name->bucket, name->path, std::to_string(tx.now_ms())});
      if (!owner) return owner.error();
      // Unknown, expired and other-object tokens all get the same 400.
      if (owner->rows() != 1) return api_error(400, "invalid_signature", kSignatureInvalid);
      if (auto become = tx.become_caller(owner->text(0, 0)); !become) return become.error();
      return read_object(tx, *name);
    });
    if (!read) return error_response(read.error());
    return bytes_response(*read);
  }

  if (sign && request.method == "POST") {
    auto body = body_object(request);
    if (!body) return error_response(body.error());
    auto expires = signed_seconds(*body);
    if (!expires) return error_response(expires.error());
    int64_t seconds = *expires;
    // The raw token appears only in the returned URL.
    std::string token = random_token();
    auto made = as_caller(
        context, request, "table", "storage_objects",
        [&](RequestTx& tx, const std::string& uid) -> Outcome<json::value> {
          // The object is read first under the caller's role, so a caller can sign only what it
          // can read. The role then switches to auth for the insert.
          auto exists = read_object(tx, *name);
          if (!exists) return exists.error();
          if (auto role = tx.become_auth(); !role) return role.error();
          auto stored = tx.db().exec(
              "INSERT INTO auth.storage_signatures (token_hash, user_id, bucket, path, "
              "expires_at_ms)"
              " VALUES ($1::bytea, $2::uuid, $3, $4, $5::bigint)",
              {token_digest_param(token), uid, name->bucket, name->path,
               std::to_string(tx.now_ms() + seconds * 1000)});
          if (!stored) return stored.error();
          // Example: /…/docs/a%20b?token=… with the signed-read prefix in front, using the encoded
          // path so the name reads back as itself.
          return json::value({{"signedURL", std::string(kSignedReadPrefix) +
                                                encoded_object_path(*name) + "?token=" + token}});
        });
    return outcome_response(made);
  }

  auto work = [&](RequestTx& tx, const std::string&) -> Outcome<json::value> {
    if (request.method == "GET") return read_object(tx, *name);
    if (request.method == "DELETE") {
      auto removed = tx.db().exec(
          "DELETE FROM data.storage_objects WHERE bucket = $1 AND path = $2 RETURNING 1",
          {name->bucket, name->path});
      if (!removed) return removed.error();
      if (removed->rows() != 1) return api_error(404, "not_found", kObjectNotFound);
      return json::value({{"removed", true}});
    }
    // A missing content-type header is stored as application/octet-stream.
    std::string type = request.header("content-type");
    if (type.empty()) type = "application/octet-stream";
    std::string sql =
        "INSERT INTO data.storage_objects (bucket, path, content, content_type)"
        " VALUES ($1, $2, $3::bytea, $4)";
    // POST has no conflict clause, so a clash with an existing object comes back as the database's
    // error. PUT turns the conflict into an update of the content and type.
    if (request.method == "PUT") {
      sql +=
          " ON CONFLICT (user_id, bucket, path) DO UPDATE SET content = EXCLUDED.content,"
          " content_type = EXCLUDED.content_type, updated_at = now()";
    }
    // The body is bound as a \x hex bytea literal.
    auto stored = tx.db().exec(sql, {name->bucket, name->path, hex_of(request.body), type});
    if (!stored) return stored.error();
    // size is the request body's byte count.
    return json::value({{"Key", name->bucket + "/" + name->path}, {"size", request.body.size()}});
  };
  // Other methods are refused before as_caller, so they never open a transaction.
  if (request.method != "GET" && request.method != "DELETE" && request.method != "POST" &&
      request.method != "PUT") {
    return error_response(api_error(405, "not_allowed", "Method not allowed"));
  }
  auto answer = as_caller(context, request, "table", "storage_objects", work);
  if (!answer) return error_response(answer.error());
  // GET answers with the raw bytes and their stored type. POST answers 201, while PUT and DELETE
  // answer 200.
  if (request.method == "GET") return bytes_response(*answer);
  return json_response(request.method == "POST" ? 201 : 200, *answer);
}

}  // namespace orvane::service
