/*
 * Performs a blocking HTTPS GET through libcurl's easy interface, with the protocol limited to
 * HTTPS for the first request and for every redirect. Data flows from curl into write_body, which
 * reads the final status on the first chunk. For a 2xx status it announces the length to the
 * listener, then appends each chunk to the response and passes it on; any other status aborts the
 * transfer. https_get then turns that abort back into a normal response carrying the status and an
 * empty body.
 */
#include "platform/app/plugins/updater/https_client.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace orvane::updater {

namespace {

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) std::abort();  // no TLS library
  });
}

// Shared between https_get and the write callback for one transfer; it lives on https_get's stack
// for the whole perform call.
struct Transfer {
  CURL* handle = nullptr;
  const BodyListener* listener = nullptr;
  HttpsResponse response;
  bool started = false;
  // Set when the final status is outside 2xx, so later calls refuse at once and https_get can tell
  // this abort from a transport error.
  bool refused_status = false;
};

bool success_status(long status) { return status >= 200 && status < 300; }

// Starts the body on its first bytes: only then is the final response (after redirects) known.
bool start_body(Transfer& transfer) {
  if (transfer.started) return !transfer.refused_status;
  transfer.started = true;
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &transfer.response.status);
  if (!success_status(transfer.response.status)) {
    transfer.refused_status = true;
    return false;
  }
  curl_off_t length = -1;
  // curl reports -1 when the server sent no length, and the listener then gets nullopt.
  curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (transfer.listener->on_start)
    transfer.listener->on_start(
        length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                    : std::nullopt);
  return true;
}

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // Returning CURL_WRITEFUNC_ERROR makes curl stop the transfer with a write error.
  if (!start_body(transfer)) return CURL_WRITEFUNC_ERROR;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  transfer.response.body.insert(transfer.response.body.end(), bytes, bytes + length);
  if (transfer.listener->on_chunk) transfer.listener->on_chunk({bytes, length});
  return length;
}

}  // namespace

bool is_https_url(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    const char c = url[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kScheme[i]) return false;
  }
  return true;
}

Result<HttpsResponse> https_get(const std::string& url, const HttpsOptions& options,
                                const BodyListener& listener) {
  if (!is_https_url(url)) return fail_with(kNotHttpsLead, url);
  global_init_once();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
  if (!handle) std::abort();  // out of memory
  CURL* curl = handle.get();

  Transfer transfer;
  transfer.handle = curl;
  transfer.listener = &listener;
  char error_buffer[CURL_ERROR_SIZE] = {};
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr,
                                                                      &curl_slist_free_all);
  if (!options.accept.empty())
    headers.reset(curl_slist_append(nullptr, ("Accept: " + options.accept).c_str()));

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // called from worker threads
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                   static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent.c_str());
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &write_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(curl);
  // This is checked before the curl code, which is then a write error caused by the refused
  // status.
  if (transfer.refused_status) {
    transfer.response.body.clear();
    return std::move(transfer.response);
  }
  if (code != CURLE_OK) {
    // The error buffer usually holds the more specific text; curl_easy_strerror is used when it is
    // empty.
    const std::string detail = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
    return fail(detail);
  }
  // An empty body never reached the write callback.
  if (!transfer.started && !start_body(transfer)) {
    // A non-2xx response without a body gets the same empty-body answer as one that had a body.
    transfer.response.body.clear();
    return std::move(transfer.response);
  }
  return std::move(transfer.response);
}

}  // namespace orvane::updater
