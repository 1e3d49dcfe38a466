// What a server is started with. Nothing here is a built-in address or key: the command line
// (or the test fixture) supplies every value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::service {

// One connector to an outside service: off while `client_id` is empty. The secret comes from
// the environment; `api` is the provider's address (a flag, so tests reach fakes of ours).
struct ConnectorSettings {
  std::string client_id;
  std::string client_secret;
  std::string api;
  bool on() const { return !client_id.empty(); }
};

inline constexpr const char* kNotionApi = "https://api.notion.com";
inline constexpr const char* kSlackApi = "https://slack.com/api";

struct ServiceConfig {
  std::string conninfo;                      // libpq connection string of the database
  std::string publishable_key;               // the key every page request carries in `apikey`
  std::string website_origin;                // where mail links and the consent page point
  std::vector<std::string> allowed_origins;  // CORS allow-list (never "*")
  int64_t access_token_seconds = 3600;
  int64_t refresh_grace_ms = 10000;
  size_t pool_size = 16;
  // The most a table read answers at once (its rows' JSON text); a read with more rows is
  // cut between rows and says where to go on. An answer always holds at least one row.
  size_t answer_bytes = 16 * 1024 * 1024;
  size_t metadata_bytes = 4096;  // a user's metadata, as JSON text
  bool test_hooks = false;
  bool autoconfirm = false;  // sign-up answers a session at once, without a confirmation link
  // Sign-in limits. Windows are an hour for sign-ups; an address counts as typed, whether or
  // not it has an account.
  size_t hash_concurrency = 0;           // password hashes at once; 0: one per core
  int64_t signups_per_address = 5;       // per hour
  int64_t signups_per_client = 30;       // per hour and client IP address
  int64_t mail_interval_ms = 60 * 1000;  // between confirmation or recovery mails to an address
  // What the website tells its pages (GET /api/service-config): the service's address as
  // clients reach it (empty: the service listener's own origin), and Google's client id.
  std::string service_url;
  // Google sign-in: off while the client id is empty. The secret comes from the environment;
  // the key set and token addresses are flags so tests reach a fake.
  std::string google_client_id;
  std::string google_client_secret;
  std::string google_jwks_url = "https://www.googleapis.com/oauth2/v3/certs";
  std::string google_token_url = "https://oauth2.googleapis.com/token";
  // Account deletion: a server with `purge` removes the accounts queued for deletion (and
  // accepts deletion requests); without it a request is refused as not ready.
  bool purge = false;
  // The key (32 bytes) that seals the accounts' AI provider keys; empty: no key storage.
  std::string seal_key;
  ConnectorSettings notion{{}, {}, kNotionApi};
  ConnectorSettings slack{{}, {}, kSlackApi};
};

// How this server sends queued mail: through SMTP, into an outbox folder, or not at all (the
// mail waits for another server). The credentials come from the environment only.
struct MailSettings {
  std::string smtp_url;        // smtp://host:port or smtps://host:port
  std::string smtp_user;       // ORVANE_SMTP_USER
  std::string smtp_password;   // ORVANE_SMTP_PASSWORD
  std::string from;            // --smtp-from; empty: kDefaultMailFrom
  std::string mail_dir;        // one .eml file per mail
  int64_t poll_ms = 1000;      // how often queued mail is looked for
  std::string website_origin;  // where the reminder mail points; set from the service's
  bool sends() const { return !smtp_url.empty() || !mail_dir.empty(); }
};

// The desktop page origin, allowed by default beside the website origin.
inline constexpr const char* kDesktopPageOrigin = "orvane://localhost";

}  // namespace orvane::service
