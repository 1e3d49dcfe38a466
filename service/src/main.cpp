// orvane-service: the online service's stand-in. Applies the migrations, then serves the
// service interface and the website origin on loopback ports until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "routes.hpp"
#include "sealing.hpp"
#include "service_main.hpp"

using namespace orvane::service;

namespace {

// Printed to stdout with exit 0 for --help. It goes to stderr with exit 2 for an unknown flag, a
// missing value or an out-of-range number.
constexpr const char* kUsage =
    "usage: orvane-service --db CONNINFO --publishable-key KEY [--host 127.0.0.1] [--port N]\n"
    "       [--web-port N] [--web-root DIR] [--no-web] [--website-origin URL]\n"
    "       [--allow-origin ORIGIN]... [--access-token-seconds N] [--refresh-grace-ms N]\n"
    "       [--pool N] [--hash-concurrency N] [--signups-per-address N]\n"
    "       [--signups-per-client N] [--mail-interval-seconds N]\n"
    "       [--answer-bytes N] [--metadata-bytes N] [--workers N]\n"
    "       [--max-connections N] [--max-per-address N] [--idle-seconds N]\n"
    "       [--header-seconds N] [--body-seconds N] [--body-bytes N]\n"
    "       [--mail-dir DIR | --smtp URL [--smtp-from ADDRESS]] [--mail-poll-ms N]\n"
    "       [--service-url URL] [--google-client-id ID] [--google-jwks-url URL]\n"
    "       [--google-token-url URL]\n"
    "       [--notion-client-id ID] [--notion-api URL] [--slack-client-id ID] [--slack-api URL]\n"
    "       [--purge] [--seal-key FILE]\n"
    "       [--test-hooks] [--autoconfirm] [--log-requests]\n"
    "Secrets come from the environment only: ORVANE_SMTP_USER, ORVANE_SMTP_PASSWORD,\n"
    "ORVANE_GOOGLE_CLIENT_SECRET, ORVANE_NOTION_CLIENT_SECRET, ORVANE_SLACK_CLIENT_SECRET.\n";

// Succeeds only when the whole text is a base-10 integer in [min, max]. "8080x" fails because end
// stops at 'x', and a value past long long's range fails on ERANGE. errno is cleared first because
// strtoll never resets it.
bool number(const char* text, long long min, long long max, long long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text, &end, 10);
  return errno == 0 && end && *end == '\0' && out >= min && out <= max;
}

}  // namespace

int main(int argc, char** argv) {
  StartOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Advances i past the flag's value, so the loop continues with the next flag. It answers null
    // when the flag is the last argument.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    long long n = 0;
    const char* v = nullptr;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--test-hooks") {
      options.config.test_hooks = true;
    } else if (arg == "--autoconfirm") {
      options.config.autoconfirm = true;
    } else if (arg == "--log-requests") {
      options.log_requests = true;
    } else if (arg == "--purge") {
      options.config.purge = true;
    } else if (arg == "--no-web") {
      options.serve_web = false;
    } else if ((v = value()) == nullptr) {
      std::fputs(kUsage, stderr);
      return 2;
    } else if (arg == "--db") {
      options.config.conninfo = v;
    } else if (arg == "--publishable-key") {
      options.config.publishable_key = v;
    } else if (arg == "--host") {
      options.host = v;
    } else if (arg == "--port" && number(v, 0, 65535, n)) {
      options.port = static_cast<uint16_t>(n);
    } else if (arg == "--web-port" && number(v, 0, 65535, n)) {
      options.web_port = static_cast<uint16_t>(n);
    } else if (arg == "--web-root") {
      options.web_root = v;
    } else if (arg == "--website-origin") {
      options.config.website_origin = v;
    } else if (arg == "--allow-origin") {
      options.config.allowed_origins.emplace_back(v);
    } else if (arg == "--access-token-seconds" && number(v, 1, 7 * 86400, n)) {
      options.config.access_token_seconds = n;
    } else if (arg == "--refresh-grace-ms" && number(v, 0, 600000, n)) {
      options.config.refresh_grace_ms = n;
    } else if (arg == "--pool" && number(v, 1, 500, n)) {
      options.config.pool_size = static_cast<size_t>(n);
    } else if (arg == "--hash-concurrency" && number(v, 1, 1024, n)) {
      options.config.hash_concurrency = static_cast<size_t>(n);
    } else if (arg == "--signups-per-address" && number(v, 1, 1000000, n)) {
      options.config.signups_per_address = n;
    } else if (arg == "--signups-per-client" && number(v, 1, 1000000, n)) {
      options.config.signups_per_client = n;
    } else if (arg == "--mail-interval-seconds" && number(v, 1, 86400, n)) {
      // Seconds become milliseconds, so the maximum of 86400 gives 86,400,000.
      options.config.mail_interval_ms = n * 1000;
    } else if (arg == "--answer-bytes" && number(v, 64 * 1024, 1LL << 32, n)) {
      options.config.answer_bytes = static_cast<size_t>(n);
    } else if (arg == "--metadata-bytes" && number(v, 2, 1024 * 1024, n)) {
      options.config.metadata_bytes = static_cast<size_t>(n);
    } else if (arg == "--workers" && number(v, 1, 1000, n)) {
      options.limits.workers = static_cast<size_t>(n);
    } else if (arg == "--max-connections" && number(v, 1, 1000000, n)) {
      options.limits.max_connections = static_cast<size_t>(n);
    } else if (arg == "--max-per-address" && number(v, 0, 1000000, n)) {
      options.limits.max_per_address = static_cast<size_t>(n);
    } else if (arg == "--idle-seconds" && number(v, 1, 3600, n)) {
      options.limits.idle_limit = std::chrono::seconds(n);
    } else if (arg == "--header-seconds" && number(v, 1, 3600, n)) {
      options.limits.header_deadline = std::chrono::seconds(n);
    } else if (arg == "--body-seconds" && number(v, 1, 3600, n)) {
      options.limits.body_deadline = std::chrono::seconds(n);
    } else if (arg == "--body-bytes" && number(v, 1024, 1LL << 32, n)) {
      options.limits.body_limit = static_cast<size_t>(n);
    } else if (arg == "--mail-dir") {
      options.mail.mail_dir = v;
    } else if (arg == "--smtp") {
      options.mail.smtp_url = v;
    } else if (arg == "--smtp-from") {
      options.mail.from = v;
    } else if (arg == "--mail-poll-ms" && number(v, 10, 3600 * 1000, n)) {
      options.mail.poll_ms = n;
    } else if (arg == "--service-url") {
      options.config.service_url = v;
    } else if (arg == "--google-client-id") {
      options.config.google_client_id = v;
    } else if (arg == "--google-jwks-url") {
      options.config.google_jwks_url = v;
    } else if (arg == "--google-token-url") {
      options.config.google_token_url = v;
    } else if (arg == "--notion-client-id") {
      options.config.notion.client_id = v;
    } else if (arg == "--notion-api") {
      options.config.notion.api = v;
    } else if (arg == "--slack-client-id") {
      options.config.slack.client_id = v;
    } else if (arg == "--slack-api") {
      options.config.slack.api = v;
    } else if (arg == "--seal-key") {
      auto key = read_seal_key(v);
      if (!key) {
        std::fprintf(stderr, "orvane-service: %s: %s\n", key.error().message.c_str(), v);
        return 2;
      }
      options.config.seal_key = std::move(*key);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  // Checked after the loop because flags may come in any order. The publishable key needs at least
  // 16 characters.
  if (options.config.conninfo.empty() || options.config.publishable_key.size() < 16) {
    std::fputs(
        "orvane-service: --db and a --publishable-key of at least 16 characters are needed\n",
        stderr);
    std::fputs(kUsage, stderr);
    return 2;
  }

  // Credentials never come from the command line, where every user of the machine sees them.
  if (const char* user = std::getenv("ORVANE_SMTP_USER")) options.mail.smtp_user = user;
  // The environment is read whether or not --smtp was given. The transport decides later whether
  // these values are used.
  if (const char* password = std::getenv("ORVANE_SMTP_PASSWORD")) {
    options.mail.smtp_password = password;
  }

  if (const char* secret = std::getenv("ORVANE_GOOGLE_CLIENT_SECRET")) {
    options.config.google_client_secret = secret;
  }
  if (const char* secret = std::getenv("ORVANE_NOTION_CLIENT_SECRET")) {
    options.config.notion.client_secret = secret;
  }
  if (const char* secret = std::getenv("ORVANE_SLACK_CLIENT_SECRET")) {
    options.config.slack.client_secret = secret;
  }
  // A connector that reports itself on but has no client secret stops start-up here, before any
  // thread or database work.
  for (const auto* connector : {&options.config.notion, &options.config.slack}) {
    if (connector->on() && connector->client_secret.empty()) {
      std::fputs(
          "orvane-service: --notion-client-id and --slack-client-id need their client secret in "
          "ORVANE_NOTION_CLIENT_SECRET or ORVANE_SLACK_CLIENT_SECRET\n",
          stderr);
      return 2;
    }
  }

  // Block the stop signals before any thread starts, then wait for one here.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // The mask is set before start_service creates threads, so they inherit it. SIGINT and SIGTERM
  // then stay pending until sigwait takes them. A thread without the mask would take the default
  // action and end the process without stop().
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Ignored so that a write to a closed socket returns an error instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);

  // Start-up failures exit with 1, which keeps them apart from the usage errors that exit with 2.
  // They print as "orvane-service: <message> (<code>): <details>".
  auto running = start_service(options);
  if (!running) {
    const auto& e = running.error();
    std::fprintf(stderr, "orvane-service: %s (%s)%s%s\n", e.message.c_str(), e.code.c_str(),
                 e.details.empty() ? "" : ": ", e.details.c_str());
    return 1;
  }
  // The mail line comes first: the sender's own description, or kMailNotSent when no sender was
  // started.
  std::printf("%s\n", (*running)->mail ? (*running)->mail->description().c_str() : kMailNotSent);
  std::printf("service listening on %s\n", (*running)->api_origin.c_str());
  if (!(*running)->web_origin.empty()) {
    std::printf("website listening on %s\n", (*running)->web_origin.c_str());
  }
  // The prefix is printed with %.*s and an explicit length, because it is used through size() and
  // data() rather than as a terminated string.
  if (options.config.test_hooks) {
    std::printf("test hooks are on under %.*s\n", static_cast<int>(kTestHookPrefix.size()),
                kTestHookPrefix.data());
  }
  // Flushed so that a parent reading stdout through a pipe sees the start lines at once, before
  // the process blocks in sigwait.
  std::fflush(stdout);

  int received = 0;
  // Blocks until SIGINT or SIGTERM arrives, then stops the service and exits with 0.
  sigwait(&stop_signals, &received);
  (*running)->stop();
  return 0;
}
