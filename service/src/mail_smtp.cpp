// Sending through an SMTP server with libcurl. The credentials come from the settings (which
// the program reads from the environment) and are never part of an address, a log line or a
// failure's text.
#include <curl/curl.h>

#include <cstring>
#include <mutex>

#include "mail_sender.hpp"
#include "text.hpp"

namespace orvane::service {

namespace {

constexpr const char* kBadSmtpUrl =
    "--smtp takes smtp://host[:port] or smtps://host[:port], without credentials";
constexpr const char* kBadFrom = "--smtp-from is not a mail address";
constexpr const char* kSmtpFailed = "SMTP delivery failed";
constexpr long kConnectSeconds = 15;
constexpr long kTransferSeconds = 60;

struct Upload {
  const std::string* text;
  size_t offset = 0;
};

size_t read_upload(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  size_t room = size * count;
  size_t left = upload->text->size() - upload->offset;
  size_t n = std::min(room, left);
  std::memcpy(buffer, upload->text->data() + upload->offset, n);
  upload->offset += n;
  return n;
}

// The host of an smtp(s) URL, or "" when the URL is not one we accept.
std::string smtp_host(const std::string& url) {
  std::string rest;
  if (url.starts_with("smtp://")) {
    rest = url.substr(7);
  } else if (url.starts_with("smtps://")) {
    rest = url.substr(8);
  } else {
    return {};
  }
  std::string authority = rest.substr(0, rest.find('/'));
  if (authority.empty() || authority.find('@') != std::string::npos) return {};
  for (unsigned char c : authority) {
    if (c <= ' ' || c == 0x7f) return {};
  }
  if (authority.front() == '[') return lower(authority.substr(0, authority.find(']') + 1));
  return lower(authority.substr(0, authority.find(':')));
}

bool loopback(const std::string& host) {
  return host == "localhost" || host == "[::1]" || host.starts_with("127.");
}

}  // namespace

Outcome<MailTransport> smtp_transport(const MailSettings& settings) {
  std::string host = smtp_host(settings.smtp_url);
  if (host.empty()) return api_error(400, "invalid_setting", kBadSmtpUrl);
  std::string from = settings.from.empty() ? kDefaultMailFrom : settings.from;
  std::string from_address = mail_address_of(from);
  if (from_address.empty()) return api_error(400, "invalid_setting", kBadFrom);
  static std::once_flag curl_ready;
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  // Credentials never cross a network in clear: with them, a plain smtp:// server must offer
  // STARTTLS, unless it runs on this machine.
  bool require_tls = !settings.smtp_user.empty() && !loopback(host);
  return MailTransport([settings, from_address, require_tls](const QueuedMail& mail,
                                                             const std::string& message) {
    CURL* curl = curl_easy_init();
    if (!curl) return Outcome<Done>(api_error(500, "mail_failed", kSmtpFailed, "no handle"));
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + mail.recipient + ">").c_str());
    Upload upload{&message};
    char error_text[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, settings.smtp_url.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + from_address + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_upload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferSeconds);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     static_cast<long>(require_tls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!settings.smtp_user.empty()) {
      curl_easy_setopt(curl, CURLOPT_USERNAME, settings.smtp_user.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.smtp_password.c_str());
    }
    CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) {
      // libcurl's texts name the step and the server's reply code, never the credentials.
      std::string why = error_text[0] ? error_text : curl_easy_strerror(code);
      return Outcome<Done>(api_error(502, "mail_failed", std::string(kSmtpFailed) + ": " + why));
    }
    return Outcome<Done>(Done{});
  });
}

}  // namespace orvane::service
