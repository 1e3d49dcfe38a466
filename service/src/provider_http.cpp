/*
 * Sends one HTTP(S) request to an outside provider through libcurl and returns its status, body
 * and Retry-After value. provider_call makes a fresh easy handle for each call and points both
 * callbacks at one Collected on its stack. It runs the transfer, frees the handle and header list,
 * and only then decides the outcome. collect_body caps the stored body, and collect_header picks
 * out Retry-After as header lines arrive. form_body and basic_authorization build request parts
 * for callers to place in a ProviderRequest.
 */
#include "provider_http.hpp"

#include <curl/curl.h>

#include <boost/beast/core/detail/base64.hpp>
#include <cctype>
#include <mutex>

#include "text.hpp"

namespace orvane::service {

namespace {

constexpr const char* kProviderUnreachable = "The provider could not be reached";
constexpr long kConnectSeconds = 10;
constexpr long kTransferSeconds = 30;
// Cap on a stored reply body, 16 MiB; collect_body stops the transfer once appending would pass
// it.
constexpr size_t kMostReplyBytes = 16 * 1024 * 1024;

// Shared by both callbacks through their user pointer. too_large lets provider_call tell a cap
// stop from a network failure, since libcurl reports both as a failed transfer.
struct Collected {
  std::string body;
  std::string retry_after;
  bool too_large = false;
};

size_t collect_body(char* data, size_t size, size_t count, void* user) {
  auto* collected = static_cast<Collected*>(user);
  size_t n = size * count;
  // Checked before appending, so the body never passes the cap: with the cap minus 10 bytes
  // already held, a 20-byte chunk is refused whole.
  if (collected->body.size() + n > kMostReplyBytes) {
    collected->too_large = true;
    return 0;  // stops the transfer
  }
  collected->body.append(data, n);
  return n;
}

size_t collect_header(char* data, size_t size, size_t count, void* user) {
  auto* collected = static_cast<Collected*>(user);
  std::string line(data, size * count);
  // libcurl calls this once per header line, the status line included. The first 12 characters,
  // passed through lower, must match, so "Retry-After: 120\r\n" yields "120" once the space and
  // CRLF are trimmed; a later Retry-After line replaces an earlier one.
  if (lower(line.substr(0, 12)) == "retry-after:") {
    std::string value = line.substr(12);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front())))
      value.erase(0, 1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
      value.pop_back();
    collected->retry_after = value;
  }
  // Returning the full count keeps libcurl going; any other value aborts the transfer.
  return size * count;
}

}  // namespace

Outcome<ProviderReply> provider_call(const ProviderRequest& request) {
  static std::once_flag curl_ready;
  // curl_global_init is not thread-safe, so call_once runs it once even when several requests
  // arrive together.
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return api_error(502, "provider_unreachable", kProviderUnreachable);
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    // The list is freed only after the transfer, because libcurl reads it during perform.
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  }
  Collected collected;
  char error_text[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  // Every method but GET sends request.body, even when it is empty. libcurl reads the body from
  // the caller's buffer without copying, and the const reference keeps that buffer alive through
  // perform.
  if (request.method != "GET") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &collected);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &collected);
  // NOSIGNAL keeps libcurl from using signals for its timeouts, which matters in a threaded
  // server: 10 s to connect, 30 s for the whole transfer.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferSeconds);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  // With only http and https allowed and redirects not followed, the reply is always the first
  // server's own answer.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  // status stays 0 when no response arrived. It is read before cleanup, because the handle is gone
  // afterwards.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // Only a failed transfer becomes an error; any HTTP status, 4xx and 5xx included, is returned
  // for the caller to judge. The reason given is the cap first, then libcurl's error buffer, then
  // the generic text for the code.
  if (code != CURLE_OK) {
    std::string why = collected.too_large ? "the answer is too large"
                      : error_text[0]     ? error_text
                                          : curl_easy_strerror(code);
    return api_error(502, "provider_unreachable", kProviderUnreachable, why);
  }
  return ProviderReply{status, std::move(collected.body), std::move(collected.retry_after)};
}

// Pairs are joined with "&" in their given order; an empty list gives an empty body.
std::string form_body(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += "&";
    body += percent_encode(name) + "=" + percent_encode(value);
  }
  return body;
}

// The buffer is sized by encoded_size and then trimmed to the length that encode reports writing.
std::string basic_authorization(const std::string& user, const std::string& password) {
  std::string plain = user + ":" + password;
  std::string encoded(boost::beast::detail::base64::encoded_size(plain.size()), '\0');
  encoded.resize(boost::beast::detail::base64::encode(encoded.data(), plain.data(), plain.size()));
  return "Basic " + encoded;
}

}  // namespace orvane::service
